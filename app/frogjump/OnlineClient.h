#pragma once

#include <memory>
#include <string>

namespace frogjump::platform {
class AccountPicker;
}

namespace frogjump::app {

// The outside services of one game client, installed for as long as it lives (and the player
// signed in through them, who is signed out when it goes): the backend of
// the frogjump-server at `serverUrl` as the default app, and identity sign-in through that
// server's development provider, with `picker` as its account chooser. Over HTTPS the server's
// certificate must be vouched for by the system's authorities, or by those of `caFile` when it
// is given. Make it on the main thread of a runtime.
class OnlineClient {
  public:
    OnlineClient(const std::string& serverUrl, std::shared_ptr<platform::AccountPicker> picker,
                 const std::string& caFile = {});
    ~OnlineClient();
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    // The name of the folder that keeps an account's preferences: any display name ("小明",
    // "Ann Lee", "../x") gives one plain folder name of its own, never a path; letters, digits,
    // '-' and '_' stay readable.
    static std::string AccountFolderName(const std::string& account);
};

}  // namespace frogjump::app
