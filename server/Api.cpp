#include "server/Api.h"

#include "protocol/CallError.h"
#include "protocol/Paths.h"
#include "server/Functions.h"
#include "server/TreeReads.h"
#include "server/storage/SqlConnection.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;
using protocol::Json;
using protocol::Status;

ApiReply ErrorReply(Status status, std::string_view message) {
    return {protocol::HttpCode(status), protocol::ErrorBody(status, message)};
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

Json BodyOf(const HttpRequest& request) {
    auto body = protocol::ParseJson(request.body());
    if (!body || !body->is_object()) {
        throw protocol::CallError(Status::InvalidArgument,
                                  "the request body must be a JSON object");
    }
    return *body;
}

std::string BearerToken(const HttpRequest& request) {
    constexpr std::string_view PREFIX = "Bearer ";
    std::string_view header = Std(request[http::field::authorization]);
    if (!header.starts_with(PREFIX) || header.size() == PREFIX.size()) {
        throw protocol::CallError(
            Status::Unauthenticated,
            "sign in first: the call needs an Authorization: Bearer session token");
    }
    return std::string(header.substr(PREFIX.size()));
}

}  // namespace

Api::Api(Storage& storage, Sessions& sessions, const IdTokenVerifier& verifier,
         DevIdentityProvider* devIdp, ServerClock& clock, bool testClock)
    : _storage(storage),
      _sessions(sessions),
      _verifier(verifier),
      _devIdp(devIdp),
      _clock(clock),
      _testClock(testClock) {}

void Api::Handle(const HttpRequest& request, Reply reply) {
    try {
        Route(request, reply);
    } catch (const protocol::CallError& error) {
        reply(ErrorReply(error.status, error.what()));
    } catch (const StorageError& error) {
        reply(ErrorReply(Status::Unavailable, std::string("storage failed: ") + error.what()));
    } catch (const std::exception& error) {
        reply(ErrorReply(Status::Internal, error.what()));
    }
}

void Api::Route(const HttpRequest& request, Reply& reply) {
    std::string_view target = Std(request.target());
    bool get = request.method() == http::verb::get;
    bool post = request.method() == http::verb::post;
    if (get && target == protocol::HEALTH_PATH) {
        reply({200, {{"status", "available"}}});
    } else if (auto tree = TreeTarget(target); get && tree) {
        ReadTree(*tree, reply);
    } else if (post && target.starts_with(protocol::FUNCTIONS_PREFIX)) {
        CallFunction(target.substr(protocol::FUNCTIONS_PREFIX.size()), request, reply);
    } else if (post && target == protocol::SIGN_IN_PATH) {
        SignIn(BodyOf(request), reply);
    } else if (post && target == protocol::SIGN_OUT_PATH) {
        SignOut(request, reply);
    } else if (_testClock && post && target == protocol::TEST_CLOCK_PATH) {
        AdvanceTestClock(BodyOf(request), reply);
    } else if (_devIdp && post && target == protocol::IDP_ACCOUNTS_PATH) {
        WriteFunction write = _devIdp->NewAccount(BodyOf(request));
        _storage.Write(std::move(write), Answer(std::move(reply), Unwrapped));
    } else if (_devIdp && post && target == protocol::IDP_TOKEN_PATH) {
        reply({200, _devIdp->IssueIdToken(BodyOf(request), _clock.NowSeconds())});
    } else if (_devIdp && get && target == protocol::IDP_JWKS_PATH) {
        reply({200, _devIdp->Jwks()});
    } else {
        reply(ErrorReply(Status::NotFound, std::string("no endpoint ") +
                                               std::string(Std(request.method_string())) + " " +
                                               std::string(target.substr(0, target.find('?')))));
    }
}

void Api::ReadTree(std::string_view target, Reply& reply) {
    TreeQuery query = ParseTreeQuery(target);
    Json value;
    _storage.Read([&](TreeReader& reader) { value = server::ReadTree(reader, query); });
    reply({200, std::move(value)});
}

void Api::CallFunction(std::string_view name, const HttpRequest& request, Reply& reply) {
    std::optional<SessionRecord> caller = _sessions.Find(BearerToken(request), _clock.NowSeconds());
    if (!caller) {
        throw protocol::CallError(Status::Unauthenticated,
                                  "the session token is unknown or has expired");
    }
    Json body = BodyOf(request);
    auto data = body.find("data");
    if (data == body.end()) {
        throw protocol::CallError(Status::InvalidArgument, "the body must hold \"data\"");
    }
    std::int64_t now = _clock.NowMilliseconds();
    WriteFunction write = PrepareCall(name, *data, *caller, now);
    std::string key =
        CheckedIdempotencyKey(Std(request[std::string(protocol::IDEMPOTENCY_KEY_HEADER)]));
    if (!key.empty()) {
        // Refuses a repeat in flight before `reply` is handed on: Handle answers the refusal.
        _keys.Begin(caller->uid, key);
        write = IdempotencyKeys::Once(std::move(write), caller->uid, key, name, *data, now);
        reply = [this, uid = caller->uid, key, inner = std::move(reply)](ApiReply answer) {
            _keys.End(uid, key);
            inner(std::move(answer));
        };
    }
    _storage.Write(std::move(write), Answer(std::move(reply), [](Json result) {
                       return Json{{"result", std::move(result)}};
                   }));
}

void Api::SignIn(const Json& body, Reply& reply) {
    auto token = body.find("idToken");
    if (token == body.end() || !token->is_string()) {
        throw protocol::CallError(Status::InvalidArgument, "\"idToken\" must be a string");
    }
    VerifiedIdentity identity = _verifier.Verify(token->get<std::string>(), _clock.NowSeconds());
    WriteFunction write = Sessions::NewSession(identity, _clock.NowSeconds());
    _storage.Write(std::move(write), Answer(std::move(reply), Unwrapped));
}

void Api::SignOut(const HttpRequest& request, Reply& reply) {
    WriteFunction write = Sessions::EndSession(BearerToken(request));
    _storage.Write(std::move(write), Answer(std::move(reply), Unwrapped));
}

// {"seconds": N}: the server's clock moves on by N seconds; answers {"now"} in seconds.
void Api::AdvanceTestClock(const Json& body, Reply& reply) {
    auto seconds = body.contains("seconds") ? protocol::AsInt64(body["seconds"]) : std::nullopt;
    if (!seconds || *seconds < 0 || *seconds > 100LL * 365 * 24 * 60 * 60) {
        throw protocol::CallError(Status::InvalidArgument,
                                  "\"seconds\" must be a whole number from 0 to a century");
    }
    _clock.Advance(*seconds * 1000);
    reply({200, {{"now", _clock.NowSeconds()}}});
}

}  // namespace frogjump::server
