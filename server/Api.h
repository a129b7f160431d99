#pragma once

#include <boost/beast/http.hpp>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Json.h"
#include "server/IdempotencyKeys.h"
#include "server/RateLimiter.h"
#include "server/ServerClock.h"
#include "server/ServerLimits.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/auth/IdTokenVerifier.h"
#include "server/auth/Sessions.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Beast speaks boost::string_view; the rest of the server std::string_view.
inline std::string_view Std(boost::beast::string_view text) {
    return {text.data(), text.size()};
}

struct ApiReply {
    unsigned status;
    protocol::Json body;
    // Header fields the answer needs besides the usual ones: Allow, Retry-After.
    std::vector<std::pair<std::string, std::string>> headers = {};
    // The signed-in caller, for the access log; empty when nobody is.
    std::string uid = {};
    // The endpoint that answered, for the metrics; empty when none did.
    std::string endpoint = {};
    // Set for an answer written already rather than `body`: its media type (a constant) and text.
    std::string_view mediaType = {};
    std::string text = {};
    // For a tree read: the rows it read, which an answer kept from it charges again.
    std::size_t rows = 0;
};
using Reply = std::function<void(ApiReply)>;

// The JSON endpoints: health, readiness, tree reads, callable functions, sign-in and the
// development identity provider. Live watches are taken over by the watch hub before they get here.
class Api {
  public:
    // `devIdp` is null when the development identity provider is off. `testClock` is the clock
    // that POST /v1/test/clock may move, null unless the server runs for tests.
    Api(Storage& storage, Sessions& sessions, const IdTokenVerifier& verifier,
        DevIdentityProvider* devIdp, ServerClock& clock, bool testClock,
        const ServerLimits& limits);

    // Calls `reply` exactly once, on another thread when the answer waits for a durable write.
    // A HEAD request is answered as its GET; the caller leaves the body out. `client` names
    // the client's address for the rate limits.
    void Handle(const HttpRequest& request, const std::string& client, Reply reply);

    // For a tree read at `target`: the storage's generation of what it reads, taken before the
    // read, so that its answer may be kept while the generation holds; nullopt when the storage
    // cannot tell or the target is no read.
    std::optional<std::uint64_t> ReadGeneration(std::string_view target);
    // A read answered from a kept answer of `rows` rows takes from `client`'s limit what the read
    // that made it did; the refusal when the client has to wait first.
    std::optional<ApiReply> SpendOnKeptRead(const std::string& client, std::size_t rows);

  private:
    // What an endpoint is served with: some exist only with the development identity provider
    // or, for tests, the movable clock.
    enum class Needs { Nothing, DevIdp, TestClock };
    // A request's answer on its way to `reply`, named by the endpoint that answers and the
    // signed-in caller for the metrics and the access log: both are known before the answer is.
    struct Call {
        Reply reply;
        std::string_view endpoint = {};
        std::string uid = {};
        std::string_view client = {};  // the client's address, for the rate limits

        // Once: the caller's uid moves into the answer.
        void Answer(ApiReply answer);
    };
    using Handler = void (Api::*)(const HttpRequest& request, std::string_view rest, Call& call);
    // A rate limit on a client, and what its refusal says is too many.
    struct Limit {
        RateLimiter Api::*bucket;
        std::string_view tooMany;
    };
    struct Endpoint {
        std::string_view name;  // for the metrics
        boost::beast::http::verb method;
        // The rest of the request target after the endpoint's path, nullopt when the target is
        // not this endpoint's.
        std::optional<std::string_view> (*match)(std::string_view target);
        Handler handle;
        Needs needs;
        // What a request takes of its address's rate limits on arrival; none when null.
        std::optional<Limit> addressLimit;
    };
    static const std::vector<Endpoint> ENDPOINTS;

    // Hands a durable write's outcome to `call`, a success as `reply` makes it.
    static WriteDone Answered(Call call, ApiReply (*reply)(protocol::Json));

    void Route(const HttpRequest& request, const std::string& client, Call& call);
    // Throws RateLimited when `client` has to wait before it may spend `cost` of `limit`.
    void Spend(const Limit& limit, std::string_view client, std::int64_t cost = 1);
    void SpendAsPlayer(const std::string& uid, const std::string& key, std::int64_t cost);
    bool Available(Needs needs) const;
    void HomePage(const HttpRequest& request, std::string_view rest, Call& call);
    void Health(const HttpRequest& request, std::string_view rest, Call& call);
    void Ready(const HttpRequest& request, std::string_view rest, Call& call);
    void ReadTree(const HttpRequest& request, std::string_view target, Call& call);
    void CallFunction(const HttpRequest& request, std::string_view name, Call& call);
    void SignIn(const HttpRequest& request, std::string_view rest, Call& call);
    void NewAccount(const HttpRequest& request, std::string_view rest, Call& call);
    void IssueIdToken(const HttpRequest& request, std::string_view rest, Call& call);
    void Jwks(const HttpRequest& request, std::string_view rest, Call& call);
    void SignOut(const HttpRequest& request, std::string_view rest, Call& call);
    void AdvanceTestClock(const HttpRequest& request, std::string_view rest, Call& call);

    Storage& _storage;
    Sessions& _sessions;
    const IdTokenVerifier& _verifier;
    DevIdentityProvider* _devIdp;
    ServerClock& _clock;
    bool _testClock;
    IdempotencyKeys _keys;
    RateLimiter _signIns;
    RateLimiter _newAccounts;
    RateLimiter _failedSignIns;
    RateLimiter _playerCalls;
    RateLimiter _addressCalls;
    RateLimiter _addressReads;
    RateLimiter _playerKeys;
};

}  // namespace frogjump::server
