#pragma once

#include <boost/beast/http.hpp>
#include <functional>

#include "protocol/Json.h"
#include "server/IdempotencyKeys.h"
#include "server/ServerClock.h"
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
};
using Reply = std::function<void(ApiReply)>;

// The JSON endpoints: health, tree reads, callable functions, sign-in and the development
// identity provider. Live watches are taken over by the watch hub before they get here.
class Api {
  public:
    // `devIdp` is null when the development identity provider is off. `testClock` is the clock
    // that POST /v1/test/clock may move, null unless the server runs for tests.
    Api(Storage& storage, Sessions& sessions, const IdTokenVerifier& verifier,
        DevIdentityProvider* devIdp, ServerClock& clock, bool testClock = false);

    // Calls `reply` exactly once, on another thread when the answer waits for a durable write.
    void Handle(const HttpRequest& request, Reply reply);

  private:
    void Route(const HttpRequest& request, Reply& reply);
    void ReadTree(std::string_view target, Reply& reply);
    void CallFunction(std::string_view name, const HttpRequest& request, Reply& reply);
    void SignIn(const protocol::Json& body, Reply& reply);
    void SignOut(const HttpRequest& request, Reply& reply);
    void AdvanceTestClock(const protocol::Json& body, Reply& reply);

    Storage& _storage;
    Sessions& _sessions;
    const IdTokenVerifier& _verifier;
    DevIdentityProvider* _devIdp;
    ServerClock& _clock;
    bool _testClock;
    IdempotencyKeys _keys;
};

}  // namespace frogjump::server
