#include "server/Api.h"

#include <fmt/format.h>

#include <chrono>

#include "protocol/AvatarUrl.h"
#include "protocol/CallError.h"
#include "protocol/Paths.h"
#include "server/Functions.h"
#include "server/HomePage.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/TreeQuery.h"
#include "server/TreeReads.h"
#include "server/storage/SqlConnection.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;
using protocol::Json;
using protocol::Status;

// How soon a client may try again after the storage was unavailable (a database that is
// restarting or failing over).
constexpr std::string_view UNAVAILABLE_RETRY_SECONDS = "1";
// What a caller is told of a failure inside the server; the cause goes to the log.
constexpr std::string_view REQUEST_FAILED = "the request failed unexpectedly";

ApiReply ErrorReply(Status status, std::string_view message) {
    ApiReply reply{protocol::HttpCode(status), protocol::ErrorBody(status, message)};
    if (status == Status::Unavailable) {
        reply.headers.emplace_back("Retry-After", UNAVAILABLE_RETRY_SECONDS);
    }
    return reply;
}

// A request that a rate limit holds back: answered 429 with the seconds to wait.
struct RateLimited {
    std::int64_t seconds;
    std::string_view tooMany;
};

ApiReply RateLimitedReply(const RateLimited& limited) {
    ApiReply reply =
        ErrorReply(Status::ResourceExhausted,
                   fmt::format("too many {}; try again in {} s", limited.tooMany, limited.seconds));
    reply.headers.emplace_back("Retry-After", std::to_string(limited.seconds));
    return reply;
}

// Sends the write's value as the whole body. Sign-in, sign-out and new accounts answer this way;
// function calls use AsResult.
ApiReply Unwrapped(Json value) {
    return {200, std::move(value)};
}

// A call's answer is written as text at once, without an object built around its result.
ApiReply AsResult(Json value) {
    ApiReply reply{200, Json()};
    reply.mediaType = "application/json";
    reply.text = protocol::ResultText(value);
    return reply;
}

// Throws InvalidArgument for anything but a JSON object, an array or a bare number included, so
// handlers can look up fields without testing the type first.
Json BodyOf(const HttpRequest& request) {
    auto body = protocol::ParseJson(request.body());
    // ParseJson refuses a body nested too deep as well; only a refused one is looked at again.
    if (!body && protocol::NestsDeeperThan(request.body(), protocol::MAX_JSON_DEPTH)) {
        throw protocol::CallError(
            Status::InvalidArgument,
            fmt::format("the request body nests deeper than {} levels", protocol::MAX_JSON_DEPTH));
    }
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

// The view points into the request's own header, so whatever outlives the request needs a copy or
// a hash of it, as SignOut and CallFunction make.
std::string_view BearerToken(const HttpRequest& request) {
    // The scheme is case-insensitive (RFC 9110); the token is everything after one space.
    constexpr std::string_view SCHEME = "Bearer";
    std::string_view header = Std(request[http::field::authorization]);
    // "Bearer" has 6 characters, so a header of 7 or fewer holds no token: "Bearer " is refused,
    // "bearer x" yields "x". The length test comes first because it makes the index after it
    // valid.
    if (header.size() <= SCHEME.size() + 1 ||
        !EqualsWithoutCase(header.substr(0, SCHEME.size()), SCHEME) ||
        header[SCHEME.size()] != ' ') {
        throw protocol::CallError(
            Status::Unauthenticated,
            "sign in first: the call needs an Authorization: Bearer session token");
    }
    return header.substr(SCHEME.size() + 1);
}

// Without a '?' find returns npos and the whole target is kept; "/a?b=1" gives "/a".
std::string_view PathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

constexpr std::string_view HOME_PAGE_PATH = "/";
// Whether this server can serve now: its storage answers. The health check only says it runs.
constexpr std::string_view READY_PATH = "/v1/ready";

// The path is a template argument so that each instance is a plain function pointer, as
// Endpoint::match needs. A match returns an empty rest, which is not the same as nullopt.
template <const std::string_view& PATH>
std::optional<std::string_view> Exactly(std::string_view target) {
    return PathOf(target) == PATH ? std::optional<std::string_view>("") : std::nullopt;
}

// A path that is just the prefix still matches, with an empty name; judging the name is left to
// PrepareCall.
std::optional<std::string_view> FunctionName(std::string_view target) {
    std::string_view path = PathOf(target);
    if (!path.starts_with(protocol::FUNCTIONS_PREFIX)) {
        return std::nullopt;
    }
    return path.substr(protocol::FUNCTIONS_PREFIX.size());
}

// The nodes of the tree a query reads.
ChangeSet NodesRead(const TreeQuery& query) {
    if (query.segments.empty()) {
        return ALL_NODES;
    }
    static const std::vector<std::pair<std::string_view, ChangeSet>> NODES = {
        {"version", VERSION_NODE},
        {"news", NEWS_NODE},
        {"totalSeconds", TOTAL_SECONDS_NODE},
        {"users", USERS_NODE},
        {"contributions", CONTRIBUTIONS_NODE},
        {"messages", MESSAGES_NODE},
    };
    for (const auto& [name, node] : NODES) {
        if (query.segments[0] == name) {
            return node;
        }
    }
    return 0;  // nothing is there, whatever changes
}

constexpr std::string_view READS_TOO_MANY = "reads from this address";

bool Serves(http::verb endpointMethod, http::verb method) {
    return method == endpointMethod ||
           (method == http::verb::head && endpointMethod == http::verb::get);
}

}  // namespace

// Errors pass through here too, so a refusal carries the endpoint and the uid as far as they were
// known when it was raised.
void Api::Call::Answer(ApiReply answer) {
    answer.endpoint = endpoint;
    answer.uid = std::move(uid);
    reply(std::move(answer));
}

// The returned function owns the Call, because the handler that queued the write may have returned
// by the time it runs. It is mutable since answering moves the uid out of the Call.
WriteDone Api::Answered(Call call, ApiReply (*reply)(Json)) {
    return [call = std::move(call), reply](WriteOutcome outcome) mutable {
        if (auto* error = std::get_if<protocol::CallError>(&outcome)) {
            call.Answer(ErrorReply(error->status, error->what()));
        } else {
            call.Answer(reply(std::get<Json>(std::move(outcome))));
        }
    };
}

// A sign-in takes of its address's limits once its token is checked: see SignIn.
constexpr std::nullopt_t NO_LIMIT = std::nullopt;

const std::vector<Api::Endpoint> Api::ENDPOINTS = {
    {"home", http::verb::get, Exactly<HOME_PAGE_PATH>, &Api::HomePage, Needs::Nothing, NO_LIMIT},
    {"health", http::verb::get, Exactly<protocol::HEALTH_PATH>, &Api::Health, Needs::Nothing,
     NO_LIMIT},
    {"ready", http::verb::get, Exactly<READY_PATH>, &Api::Ready, Needs::Nothing, NO_LIMIT},
    {"read", http::verb::get, TreeTarget, &Api::ReadTree, Needs::Nothing,
     Limit{&Api::_addressReads, READS_TOO_MANY}},
    {"function", http::verb::post, FunctionName, &Api::CallFunction, Needs::Nothing,
     Limit{&Api::_addressCalls, "calls from this address"}},
    {"signIn", http::verb::post, Exactly<protocol::SIGN_IN_PATH>, &Api::SignIn, Needs::Nothing,
     NO_LIMIT},
    {"signOut", http::verb::post, Exactly<protocol::SIGN_OUT_PATH>, &Api::SignOut, Needs::Nothing,
     NO_LIMIT},
    {"testClock", http::verb::post, Exactly<protocol::TEST_CLOCK_PATH>, &Api::AdvanceTestClock,
     Needs::TestClock, NO_LIMIT},
    {"idpAccounts", http::verb::post, Exactly<protocol::IDP_ACCOUNTS_PATH>, &Api::NewAccount,
     Needs::DevIdp, Limit{&Api::_newAccounts, "new accounts from this address"}},
    {"idpToken", http::verb::post, Exactly<protocol::IDP_TOKEN_PATH>, &Api::IssueIdToken,
     Needs::DevIdp, NO_LIMIT},
    {"idpJwks", http::verb::get, Exactly<protocol::IDP_JWKS_PATH>, &Api::Jwks, Needs::DevIdp,
     NO_LIMIT},
};

Api::Api(Storage& storage, Sessions& sessions, const IdTokenVerifier& verifier,
         DevIdentityProvider* devIdp, ServerClock& clock, bool testClock,
         const ServerLimits& limits)
    : _storage(storage),
      _sessions(sessions),
      _verifier(verifier),
      _devIdp(devIdp),
      _clock(clock),
      _testClock(testClock),
      _signIns(limits.signIn),
      _newAccounts(limits.newAccounts),
      _failedSignIns(limits.failedSignIns),
      _playerCalls(limits.playerCalls),
      _addressCalls(limits.addressCalls),
      _addressReads(limits.addressReads),
      _playerKeys(limits.playerKeys) {}

void Api::Handle(const HttpRequest& request, const std::string& client, Reply reply) {
    Call call{std::move(reply)};
    call.client = client;
    try {
        Route(request, client, call);
    } catch (const RateLimited& limited) {
        call.Answer(RateLimitedReply(limited));
    } catch (const protocol::CallError& error) {
        call.Answer(ErrorReply(error.status, error.what()));
    } catch (const StorageError& error) {
        Metrics::Shared().CountStorageError();
        LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
        call.Answer(ErrorReply(Status::Unavailable, STORAGE_UNAVAILABLE));
    } catch (const std::exception& error) {
        LogLine(LogLevel::Error, std::string("a request failed: ") + error.what());
        call.Answer(ErrorReply(Status::Internal, REQUEST_FAILED));
    } catch (...) {
        call.Answer(ErrorReply(Status::Internal, REQUEST_FAILED));
    }
}

std::optional<std::uint64_t> Api::ReadGeneration(std::string_view target) {
    auto read = TreeTarget(target);
    if (!read) {
        return std::nullopt;
    }
    try {
        return _storage.Generation(NodesRead(ParseTreeQuery(*read)));
    } catch (const protocol::CallError&) {
        return std::nullopt;  // refused as the read itself will be
    }
}

std::optional<ApiReply> Api::SpendOnKeptRead(const std::string& client, std::size_t rows) {
    try {
        Spend({&Api::_addressReads, READS_TOO_MANY}, client);
    } catch (const RateLimited& limited) {
        ApiReply refusal = RateLimitedReply(limited);
        refusal.endpoint = "read";
        return refusal;
    }
    _addressReads.Charge(client, ReadCost(rows) - 1, _clock.NowMilliseconds());
    return std::nullopt;
}

void Api::Route(const HttpRequest& request, const std::string& client, Call& call) {
    std::string_view target = Std(request.target());
    std::vector<std::string_view> allowed;
    for (const Endpoint& endpoint : ENDPOINTS) {
        auto rest = endpoint.match(target);
        if (!rest || !Available(endpoint.needs)) {
            continue;
        }
        if (Serves(endpoint.method, request.method())) {
            call.endpoint = endpoint.name;
            if (endpoint.addressLimit) {
                Spend(*endpoint.addressLimit, client);
            }
            (this->*endpoint.handle)(request, *rest, call);
            return;
        }
        allowed.push_back(Std(http::to_string(endpoint.method)));
        if (endpoint.method == http::verb::get) {
            allowed.push_back("HEAD");
        }
    }
    std::string what = fmt::format("{} {}", Std(request.method_string()), PathOf(target));
    if (allowed.empty()) {
        call.Answer(ErrorReply(Status::NotFound, "no endpoint " + what));
        return;
    }
    std::string allow = fmt::format("{}", fmt::join(allowed, ", "));
    ApiReply refusal =
        ErrorReply(Status::InvalidArgument,
                   fmt::format("{} is not served; the methods here: {}", what, allow));
    refusal.status = 405;
    refusal.headers.emplace_back("Allow", allow);
    call.Answer(std::move(refusal));
}

void Api::Spend(const Limit& limit, std::string_view client, std::int64_t cost) {
    std::int64_t wait =
        (this->*limit.bucket).SecondsToWait(std::string(client), _clock.NowMilliseconds(), cost);
    if (wait > 0) {
        throw RateLimited{wait, limit.tooMany};
    }
}

// A repeat of a stored key is answered whatever the player's limits say: it writes nothing, and
// its client may have lost the first answer, which it would otherwise never learn.
void Api::SpendAsPlayer(const std::string& uid, const std::string& key, std::int64_t cost) {
    try {
        Spend({&Api::_playerCalls, "calls from this player"}, uid, cost);
        if (!key.empty()) {
            Spend({&Api::_playerKeys, "new Idempotency-Keys from this player"}, uid);
        }
    } catch (const RateLimited&) {
        if (key.empty() || !IdempotencyKeys::Stored(_storage, uid, key)) {
            throw;
        }
    }
}

bool Api::Available(Needs needs) const {
    switch (needs) {
        case Needs::DevIdp:
            return _devIdp != nullptr;
        case Needs::TestClock:
            return _testClock;
        case Needs::Nothing:
            break;
    }
    return true;
}

void Api::HomePage(const HttpRequest&, std::string_view, Call& call) {
    ApiReply page{200, Json()};
    page.mediaType = "text/html; charset=utf-8";
    // Qualified because the plain name would find this member function instead.
    page.text = std::string(server::HomePage());
    call.Answer(std::move(page));
}

void Api::Health(const HttpRequest&, std::string_view, Call& call) {
    call.Answer({200, {{"status", "available"}}});
}

// One read of a tiny value: the storage's connections bound how long it may take (a connect
// and a statement timeout for PostgreSQL, the busy timeout for SQLite). Whatever stops the read
// means the server cannot serve now.
void Api::Ready(const HttpRequest&, std::string_view, Call& call) {
    try {
        _storage.Read([](TreeReader& reader) { reader.Meta("version"); });
    } catch (const std::exception& error) {
        LogLine(LogLevel::Error, std::string("not ready: storage failed: ") + error.what());
        call.Answer(ErrorReply(Status::Unavailable, STORAGE_UNAVAILABLE));
        return;
    }
    call.Answer({200, {{"status", "ready"}}});
}

void Api::ReadTree(const HttpRequest&, std::string_view target, Call& call) {
    TreeQuery query = ParseTreeQuery(target);
    Json value;
    std::size_t rows = 0;
    // The read's first token went on arrival; its rows are paid for once they are known, also
    // when the read is refused as too large after loading them.
    auto payForRows = [&] {
        _addressReads.Charge(std::string(call.client), ReadCost(rows) - 1,
                             _clock.NowMilliseconds());
    };
    try {
        _storage.Read([&](TreeReader& reader) { value = server::ReadTree(reader, query, rows); });
    } catch (...) {
        payForRows();
        throw;
    }
    payForRows();
    ApiReply answer{200, std::move(value)};
    answer.rows = rows;
    call.Answer(std::move(answer));
}

void Api::CallFunction(const HttpRequest& request, std::string_view name, Call& call) {
    std::string tokenHash = Sessions::HashOf(BearerToken(request));
    SharedSession caller = _sessions.Remembered(tokenHash, _clock.NowSeconds());
    if (!caller) {
        throw protocol::CallError(Status::Unauthenticated,
                                  "the session token is unknown or has expired");
    }
    call.uid = caller->uid;
    Json body = BodyOf(request);
    auto data = body.find("data");
    if (data == body.end()) {
        throw protocol::CallError(Status::InvalidArgument, "the body must hold \"data\"");
    }
    std::int64_t now = _clock.NowMilliseconds();
    WriteFunction write = PrepareCall(name, *data, caller, now);
    std::int64_t cost = CallCost(name, *data);
    _addressCalls.Charge(std::string(call.client), cost - 1, now);  // the first went on arrival
    std::string key =
        CheckedIdempotencyKey(Std(request[std::string(protocol::IDEMPOTENCY_KEY_HEADER)]));
    if (!key.empty()) {
        // Refuses a repeat in flight before `call` is handed on: Handle answers the refusal.
        _keys.Begin(caller->uid, key);
        call.reply = [this, uid = caller->uid, key,
                      inner = std::move(call.reply)](ApiReply answer) {
            _keys.End(uid, key);
            inner(std::move(answer));
        };
    }
    // After Begin, so that a repeat of a call still being written is told to try again (409)
    // rather than refused for good while the first may yet count.
    SpendAsPlayer(caller->uid, key, cost);
    if (!key.empty()) {
        write = IdempotencyKeys::Once(std::move(write), caller->uid, key, name, *data, now);
    }
    write = Sessions::Checked(std::move(write), std::move(tokenHash), std::move(caller),
                              _clock.NowSeconds());
    _storage.Write(std::move(write), Answered(std::move(call), AsResult));
}

void Api::SignIn(const HttpRequest& request, std::string_view, Call& call) {
    Json body = BodyOf(request);
    auto token = body.find("idToken");
    if (token == body.end() || !token->is_string()) {
        throw protocol::CallError(Status::InvalidArgument, "\"idToken\" must be a string");
    }
    // Waits for the issuer's keys, when they must be fetched, without holding this thread.
    _verifier.Verify(
        token->get<std::string>(), _clock.NowSeconds(),
        // The address is kept here: the connection it came from may be gone by the answer.
        [this, client = std::string(call.client), call = std::move(call)](
            std::variant<VerifiedIdentity, protocol::CallError> verified) mutable {
            try {
                if (auto* refusal = std::get_if<protocol::CallError>(&verified)) {
                    // Bad tokens take from a bucket of their own, so that junk sent from an
                    // address keeps none of its honest players from signing in.
                    if (refusal->status == Status::Unauthenticated) {
                        Spend({&Api::_failedSignIns, "refused sign-ins from this address"}, client);
                    }
                    call.Answer(ErrorReply(refusal->status, refusal->what()));
                    return;
                }
                Spend({&Api::_signIns, "sign-ins from this address"}, client);
            } catch (const RateLimited& limited) {
                call.Answer(RateLimitedReply(limited));
                return;
            }
            VerifiedIdentity& identity = std::get<VerifiedIdentity>(verified);
            if (!protocol::IsAvatarUrl(identity.picture)) {
                identity.picture.clear();  // every client would download it: keep no photo
            }
            WriteFunction write;
            try {
                write = Sessions::NewSession(identity, _clock.NowSeconds());
            } catch (const std::exception& error) {
                LogLine(LogLevel::Error, std::string("a sign-in failed: ") + error.what());
                call.Answer(ErrorReply(Status::Internal, REQUEST_FAILED));
                return;
            }
            // The uid is the account's, known once the write has run.
            _storage.Write(std::move(write),
                           [call = std::move(call)](WriteOutcome outcome) mutable {
                               if (const Json* answer = std::get_if<Json>(&outcome)) {
                                   call.uid = answer->at("uid").get<std::string>();
                               }
                               Answered(std::move(call), Unwrapped)(std::move(outcome));
                           });
        });
}

// This handler and the next two use `_devIdp` without a null test. They rely on their rows saying
// Needs::DevIdp, which keeps Route from calling them when it is null.
void Api::NewAccount(const HttpRequest& request, std::string_view, Call& call) {
    WriteFunction write = _devIdp->NewAccount(BodyOf(request));
    _storage.Write(std::move(write), Answered(std::move(call), Unwrapped));
}

void Api::IssueIdToken(const HttpRequest& request, std::string_view, Call& call) {
    call.Answer({200, _devIdp->IssueIdToken(BodyOf(request), _clock.NowSeconds())});
}

void Api::Jwks(const HttpRequest&, std::string_view, Call& call) {
    call.Answer({200, _devIdp->Jwks()});
}

// The token is copied into a string for the write. No session is looked up here, so the answer
// carries no uid.
void Api::SignOut(const HttpRequest& request, std::string_view, Call& call) {
    WriteFunction write = Sessions::EndSession(std::string(BearerToken(request)));
    _storage.Write(std::move(write), Answered(std::move(call), Unwrapped));
}

// {"seconds": N}: the server's clock moves on by N seconds; answers {"now"} in seconds.
void Api::AdvanceTestClock(const HttpRequest& request, std::string_view, Call& call) {
    Json body = BodyOf(request);
    auto seconds = body.contains("seconds") ? protocol::AsInt64(body["seconds"]) : std::nullopt;
    // The bound is 3,153,600,000 seconds, too many for a 32-bit int, hence the LL. It also keeps
    // the product with 1000 below far inside 64 bits. Zero is accepted and just reads the clock.
    if (!seconds || *seconds < 0 || *seconds > 100LL * 365 * 24 * 60 * 60) {
        throw protocol::CallError(Status::InvalidArgument,
                                  "\"seconds\" must be a whole number from 0 to a century");
    }
    _clock.Advance(*seconds * 1000);
    call.Answer({200, {{"now", _clock.NowSeconds()}}});
}

}  // namespace frogjump::server
