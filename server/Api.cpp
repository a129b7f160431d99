#include "server/Api.h"

#include <fmt/format.h>

#include <chrono>

#include "protocol/AvatarUrl.h"
#include "protocol/CallError.h"
#include "protocol/Paths.h"
#include "server/Functions.h"
#include "server/HomePage.h"
#include "server/Metrics.h"
#include "server/TreeQuery.h"
#include "server/TreeReads.h"
#include "server/storage/SqlConnection.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;
using protocol::Json;
using protocol::Status;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ApiReply ErrorReply(Status status, std::string_view message) {
    return {protocol::HttpCode(status), protocol::ErrorBody(status, message)};
}

ApiReply RateLimitedReply(std::int64_t seconds) {
    ApiReply reply =
        ErrorReply(Status::ResourceExhausted,
                   fmt::format("too many requests from this address; try again in {} s", seconds));
    reply.headers.emplace_back("Retry-After", std::to_string(seconds));
    return reply;
}

// Hands a durable write's outcome to the caller, the answer wrapped by `wrap`.
WriteDone Answer(Reply reply, std::function<Json(Json)> wrap) {
    return [reply = std::move(reply), wrap = std::move(wrap)](WriteOutcome outcome) {
        if (auto* error = std::get_if<protocol::CallError>(&outcome)) {
            reply(ErrorReply(error->status, error->what()));
        } else {
            reply({200, wrap(std::get<Json>(std::move(outcome)))});
        }
    };
}

Json Unwrapped(Json value) {
    return value;
}

// The same reply, naming `uid` as the caller in the access log.
Reply WithCaller(Reply reply, std::string uid) {
    return [reply = std::move(reply), uid = std::move(uid)](ApiReply answer) {
        answer.uid = uid;
        reply(std::move(answer));
    };
}

// The same reply, naming the endpoint that answered for the metrics.
Reply WithEndpoint(Reply reply, std::string_view endpoint) {
    return [reply = std::move(reply), endpoint](ApiReply answer) {
        answer.endpoint = endpoint;
        reply(std::move(answer));
    };
}

Json BodyOf(const HttpRequest& request) {
    if (protocol::NestsDeeperThan(request.body(), protocol::MAX_JSON_DEPTH)) {
        throw protocol::CallError(
            Status::InvalidArgument,
            fmt::format("the request body nests deeper than {} levels", protocol::MAX_JSON_DEPTH));
    }
    auto body = protocol::ParseJson(request.body());
    if (!body || !body->is_object()) {
        throw protocol::CallError(Status::InvalidArgument,
                                  "the request body must be a JSON object");
    }
    return std::move(*body);
}

bool EqualsWithoutCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string BearerToken(const HttpRequest& request) {
    // The scheme is case-insensitive (RFC 9110); the token is everything after one space.
    constexpr std::string_view SCHEME = "Bearer";
    std::string_view header = Std(request[http::field::authorization]);
    if (header.size() <= SCHEME.size() + 1 ||
        !EqualsWithoutCase(header.substr(0, SCHEME.size()), SCHEME) ||
        header[SCHEME.size()] != ' ') {
        throw protocol::CallError(
            Status::Unauthenticated,
            "sign in first: the call needs an Authorization: Bearer session token");
    }
    return std::string(header.substr(SCHEME.size() + 1));
}

std::string_view PathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

constexpr std::string_view HOME_PAGE_PATH = "/";

template <const std::string_view& PATH>
std::optional<std::string_view> Exactly(std::string_view target) {
    return PathOf(target) == PATH ? std::optional<std::string_view>("") : std::nullopt;
}

std::optional<std::string_view> FunctionName(std::string_view target) {
    std::string_view path = PathOf(target);
    if (!path.starts_with(protocol::FUNCTIONS_PREFIX)) {
        return std::nullopt;
    }
    return path.substr(protocol::FUNCTIONS_PREFIX.size());
}

bool Serves(http::verb endpointMethod, http::verb method) {
    return method == endpointMethod ||
           (method == http::verb::head && endpointMethod == http::verb::get);
}

}  // namespace

const std::vector<Api::Endpoint> Api::ENDPOINTS = {
    {"home", http::verb::get, Exactly<HOME_PAGE_PATH>, &Api::HomePage, false, nullptr},
    {"health", http::verb::get, Exactly<protocol::HEALTH_PATH>, &Api::Health, false, nullptr},
    {"read", http::verb::get, TreeTarget, &Api::ReadTree, false, nullptr},
    {"function", http::verb::post, FunctionName, &Api::CallFunction, false, nullptr},
    {"signIn", http::verb::post, Exactly<protocol::SIGN_IN_PATH>, &Api::SignIn, false,
     &Api::_signIns},
    {"idpAccounts", http::verb::post, Exactly<protocol::IDP_ACCOUNTS_PATH>, &Api::NewAccount, true,
     &Api::_newAccounts},
    {"idpToken", http::verb::post, Exactly<protocol::IDP_TOKEN_PATH>, &Api::IssueIdToken, true,
     nullptr},
    {"idpJwks", http::verb::get, Exactly<protocol::IDP_JWKS_PATH>, &Api::Jwks, true, nullptr},
};

Api::Api(Storage& storage, Sessions& sessions, const IdTokenVerifier& verifier,
         DevIdentityProvider* devIdp, const ServerLimits& limits)
    : _storage(storage),
      _sessions(sessions),
      _verifier(verifier),
      _devIdp(devIdp),
      _signIns(limits.signIn),
      _newAccounts(limits.newAccounts) {}

void Api::Handle(const HttpRequest& request, const std::string& client, Reply reply) {
    try {
        Route(request, client, reply);
    } catch (const protocol::CallError& error) {
        reply(ErrorReply(error.status, error.what()));
    } catch (const StorageError& error) {
        Metrics::Shared().CountStorageError();
        reply(ErrorReply(Status::Unavailable, std::string("storage failed: ") + error.what()));
    } catch (const std::exception& error) {
        reply(ErrorReply(Status::Internal, error.what()));
    } catch (...) {
        reply(ErrorReply(Status::Internal, "the request failed unexpectedly"));
    }
}

void Api::Route(const HttpRequest& request, const std::string& client, Reply& reply) {
    std::string_view target = Std(request.target());
    std::vector<std::string_view> allowed;
    for (const Endpoint& endpoint : ENDPOINTS) {
        auto rest = endpoint.match(target);
        if (!rest || (endpoint.needsDevIdp && _devIdp == nullptr)) {
            continue;
        }
        if (Serves(endpoint.method, request.method())) {
            reply = WithEndpoint(std::move(reply), endpoint.name);
            std::int64_t wait =
                endpoint.limiter == nullptr
                    ? 0
                    : (this->*endpoint.limiter).SecondsToWait(client, RateLimiter::Clock::now());
            if (wait > 0) {
                reply(RateLimitedReply(wait));
                return;
            }
            (this->*endpoint.handle)(request, *rest, reply);
            return;
        }
        allowed.push_back(Std(http::to_string(endpoint.method)));
        if (endpoint.method == http::verb::get) {
            allowed.push_back("HEAD");
        }
    }
    std::string what = fmt::format("{} {}", Std(request.method_string()), PathOf(target));
    if (allowed.empty()) {
        reply(ErrorReply(Status::NotFound, "no endpoint " + what));
        return;
    }
    std::string allow = fmt::format("{}", fmt::join(allowed, ", "));
    ApiReply refusal =
        ErrorReply(Status::InvalidArgument,
                   fmt::format("{} is not served; the methods here: {}", what, allow));
    refusal.status = 405;
    refusal.headers.emplace_back("Allow", allow);
    reply(std::move(refusal));
}

void Api::HomePage(const HttpRequest&, std::string_view, Reply& reply) {
    ApiReply page{200, Json()};
    page.mediaType = "text/html; charset=utf-8";
    page.text = std::string(server::HomePage());
    reply(std::move(page));
}

void Api::Health(const HttpRequest&, std::string_view, Reply& reply) {
    reply({200, {{"status", "available"}}});
}

void Api::ReadTree(const HttpRequest&, std::string_view target, Reply& reply) {
    TreeQuery query = ParseTreeQuery(target);
    Json value;
    _storage.Read([&](TreeReader& reader) { value = server::ReadTree(reader, query); });
    reply({200, std::move(value)});
}

void Api::CallFunction(const HttpRequest& request, std::string_view name, Reply& reply) {
    std::optional<SessionRecord> caller = _sessions.Find(BearerToken(request), NowSeconds());
    if (!caller) {
        throw protocol::CallError(Status::Unauthenticated,
                                  "the session token is unknown or has expired");
    }
    reply = WithCaller(std::move(reply), caller->uid);
    Json body = BodyOf(request);
    auto data = body.find("data");
    if (data == body.end()) {
        throw protocol::CallError(Status::InvalidArgument, "the body must hold \"data\"");
    }
    WriteFunction write = PrepareCall(name, *data, *caller, NowMilliseconds());
    _storage.Write(std::move(write), Answer(std::move(reply), [](Json result) {
                       return Json{{"result", std::move(result)}};
                   }));
}

void Api::SignIn(const HttpRequest& request, std::string_view, Reply& reply) {
    Json body = BodyOf(request);
    auto token = body.find("idToken");
    if (token == body.end() || !token->is_string()) {
        throw protocol::CallError(Status::InvalidArgument, "\"idToken\" must be a string");
    }
    VerifiedIdentity identity = _verifier.Verify(token->get<std::string>(), NowSeconds());
    if (!protocol::IsAvatarUrl(identity.picture)) {
        identity.picture.clear();  // every client would download it: keep no photo instead
    }
    reply = WithCaller(std::move(reply), identity.subject);
    WriteFunction write = _sessions.NewSession(identity, NowSeconds());
    _storage.Write(std::move(write), Answer(std::move(reply), Unwrapped));
}

void Api::NewAccount(const HttpRequest& request, std::string_view, Reply& reply) {
    WriteFunction write = _devIdp->NewAccount(BodyOf(request));
    _storage.Write(std::move(write), Answer(std::move(reply), Unwrapped));
}

void Api::IssueIdToken(const HttpRequest& request, std::string_view, Reply& reply) {
    reply({200, _devIdp->IssueIdToken(BodyOf(request), NowSeconds())});
}

void Api::Jwks(const HttpRequest&, std::string_view, Reply& reply) {
    reply({200, _devIdp->Jwks()});
}

}  // namespace frogjump::server
