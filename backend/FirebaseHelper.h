#pragma once

#include <cstdint>
#include <string>

#include "platform/async/Task.h"
#include "platform/events/Event.h"
#include "platform/hosted/App.h"
#include "platform/hosted/DataSnapshot.h"
#include "platform/hosted/Value.h"

namespace frogjump::platform {
class Query;
struct ValueChangedEventArgs;
}  // namespace frogjump::platform

namespace frogjump::backend {

// The one place that talks to the hosted backend's database and callable functions. Every
// operation starts on the main thread and resumes there. Only the reads of the news, the
// version and the shared counter speak to the player themselves (through a message box).
class FirebaseHelper {
  public:
    // Raised with every new value of "/totalSeconds" while it is watched.
    static inline platform::Event<std::int64_t> onTotalSecondsChanged;

    static platform::Task<platform::Value::Map> GetNews(platform::App app);
    static platform::Task<std::string> GetVersion(platform::App app);
    // Also starts watching the counter; every call attaches the change handler once more.
    static platform::Task<std::int64_t> InitTotalSeconds(platform::App app);
    // Creates the record (zero amounts) when the player has none yet.
    static platform::Task<platform::Value::Map> GetPlayerData(std::string userId,
                                                              platform::App app);
    static platform::Task<platform::DataSnapshot> GetBalanceLeaderboard(platform::App app);
    static platform::Task<platform::DataSnapshot> GetContributionLeaderboard(platform::App app);
    // Both yield 1 once the function has succeeded; its result data is not read. Calls with the
    // same `idempotencyKey` are one user action, which the backend carries out once.
    static platform::Task<std::int32_t> Contribute(std::int64_t contribution, std::string testUid,
                                                   platform::App app,
                                                   std::string idempotencyKey = "");
    static platform::Task<std::int32_t> UpdateBalance(std::int64_t balance, std::string testUid,
                                                      platform::App app,
                                                      std::string idempotencyKey = "");

  private:
    // The change-handler object that the counter's watch calls; made once, kept for good.
    static FirebaseHelper& ChangeHandler();
    void OnTotalSecondsValueChanged(const platform::Query& sender,
                                    const platform::ValueChangedEventArgs& e);
};

}  // namespace frogjump::backend
