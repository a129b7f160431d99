#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/hosted/App.h"

namespace frogjump::backend {

// Balance uploads that must not be lost. Each is written to the preferences (player, absolute
// balance, idempotency key) before it is sent and removed only once the backend acknowledged
// it, so a closed game, a crash or an unreachable server loses nothing: the next sign-in of
// that player sends it first. Uploads go one after another, the latest balance last, so an
// older one never lands after a newer one. Main thread only.
class BalanceOutbox {
  public:
    struct Upload {
        std::int64_t balance = 0;
        std::string key;
    };

    // Records `balance` as the player's balance to upload and sends it in the background.
    static void Post(const std::string& userId, std::int64_t balance, platform::App app);
    // Waits until nothing of the player's is pending any more, sending what is. Fails when it
    // cannot be sent (the upload stays); a refused upload is dropped with an error log.
    static platform::Task<> Flush(std::string userId, platform::App app);
    // Forgets the player's pending upload: a contribution has carried the balance away.
    static void Discard(const std::string& userId);
    static std::optional<Upload> Pending(const std::string& userId);

  private:
    static platform::Task<> Drain(std::string userId, platform::App app);
    static bool Draining();
};

}  // namespace frogjump::backend
