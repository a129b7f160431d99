#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/Json.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Function calls made with an Idempotency-Key. The answer is stored with the player's uid and
// the key in the same transaction as the call's write; a repeat of the key with the same
// request is answered from there and writes nothing, so a client may resend a call whose
// answer it lost. Keys are per player, kept for KEEP_MILLISECONDS; how many new ones a player
// may store is a rate limit of the API's, which refuses a new key past it rather than forget an
// old one, so that no repeat is ever carried out twice.
class IdempotencyKeys {
  public:
    static constexpr std::int64_t KEEP_MILLISECONDS = 48LL * 60 * 60 * 1000;

    // Marks the key as being written; throws protocol::CallError (ABORTED) when an earlier
    // request with it still is. Every Begin that returns is followed by one End.
    void Begin(const std::string& uid, const std::string& key);
    void End(const std::string& uid, const std::string& key);

    // `write` answered once per key: a repeat with another function or data is refused with
    // FAILED_PRECONDITION.
    static WriteFunction Once(WriteFunction write, std::string uid, std::string key,
                              std::string_view function, const protocol::Json& data,
                              std::int64_t nowMilliseconds);

    // Whether the player's key has an answer stored, which a repeat of it is answered with.
    static bool Stored(Storage& storage, const std::string& uid, const std::string& key);

  private:
    std::mutex _mutex;
    std::set<std::pair<std::string, std::string>> _inFlight;
};

// The key a request names; empty when it names none. Throws protocol::CallError
// (INVALID_ARGUMENT) for a key that is too long or not printable ASCII.
std::string CheckedIdempotencyKey(std::string_view header);

}  // namespace frogjump::server
