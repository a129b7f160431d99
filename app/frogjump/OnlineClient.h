#pragma once

#include <string>

namespace frogjump::app {

// The outside services of one game client, installed for as long as it lives: the backend of
// the frogjump-server at `serverUrl` as the default app, and identity sign-in through that
// server's development provider, whose account picker always answers `account`. Make it on
// the main thread of a runtime.
class OnlineClient {
  public:
    OnlineClient(const std::string& serverUrl, const std::string& account);
    ~OnlineClient();
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    // Fails with std::invalid_argument unless `url` is an http address on this machine's
    // loopback (127.0.0.0/8, [::1] or localhost), the only network the game may use.
    static void RequireLoopback(const std::string& url);
    // Fails with std::invalid_argument unless `account` is 1 to 64 letters, digits, '-' or
    // '_': it also names the account's folder of preferences.
    static void RequirePlainAccountName(const std::string& account);
};

}  // namespace frogjump::app
