/*
 * Lets a repeated request be answered from its stored answer instead of being written twice. Begin
 * and End track the keys in flight in memory under a mutex, while Once wraps a write so that the
 * lookup, the write and the storing of its answer share one TreeWriter.
 */
#include "server/IdempotencyKeys.h"

#include <fmt/format.h>

#include <algorithm>

#include "protocol/CallError.h"
#include "protocol/Paths.h"
#include "server/auth/Encoding.h"

namespace frogjump::server {

using protocol::Json;
using protocol::Status;

void IdempotencyKeys::Begin(const std::string& uid, const std::string& key) {
    std::lock_guard lock(_mutex);
    // Testing and marking are one step under the lock. A refused Begin marks nothing, so it must
    // not be paired with End, which would clear the earlier request's mark.
    if (!_inFlight.emplace(uid, key).second) {
        throw protocol::CallError(Status::Aborted,
                                  "a request with this Idempotency-Key is still being written; "
                                  "try again shortly");
    }
}

void IdempotencyKeys::End(const std::string& uid, const std::string& key) {
    std::lock_guard lock(_mutex);
    _inFlight.erase({uid, key});
}

WriteFunction IdempotencyKeys::Once(WriteFunction write, std::string uid, std::string key,
                                    std::string_view function, const Json& data,
                                    std::int64_t nowMilliseconds) {
    // Objects dump with sorted keys, so equal requests hash alike.
    std::string hash = Sha256Hex(fmt::format("{}\n{}", function, protocol::DumpJson(data)));
    // The lambda keeps the hash rather than `data` and `function`, which are only borrowed and may
    // be gone when it runs.
    return [write = std::move(write), uid = std::move(uid), key = std::move(key),
            hash = std::move(hash), nowMilliseconds](TreeWriter& writer) -> Json {
        // Age is not looked at here: an answer past its keeping time still counts until a later
        // new call deletes it.
        if (std::optional<StoredAnswer> stored = writer.Answer(uid, key)) {
            if (stored->requestHash != hash) {
                throw protocol::CallError(
                    Status::KeyReused,
                    "this Idempotency-Key was used before for a different request");
            }
            return protocol::ParseJson(stored->answer).value_or(Json());
        }
        // If this throws, no answer is stored, so the key can be tried again.
        Json answer = write(writer);
        // Old answers go as new ones come: one range of the age index, mostly empty.
        writer.DeleteAnswersBefore(nowMilliseconds - KEEP_MILLISECONDS);
        writer.PutAnswer(uid, key, {hash, protocol::DumpJson(answer)}, nowMilliseconds);
        return answer;
    };
}

bool IdempotencyKeys::Stored(Storage& storage, const std::string& uid, const std::string& key) {
    bool stored = false;
    storage.Read([&](TreeReader& reader) { stored = reader.Answer(uid, key).has_value(); });
    return stored;
}

std::string CheckedIdempotencyKey(std::string_view header) {
    // Spaces and bytes from 0x7f up fail this test, whether char is signed or not. An empty header
    // passes and comes back as the empty key.
    bool printable =
        std::all_of(header.begin(), header.end(), [](char c) { return c > ' ' && c < 0x7f; });
    if (header.size() > protocol::MAX_IDEMPOTENCY_KEY_BYTES || !printable) {
        throw protocol::CallError(
            Status::InvalidArgument,
            fmt::format("the Idempotency-Key must be at most {} printable ASCII characters",
                        protocol::MAX_IDEMPOTENCY_KEY_BYTES));
    }
    return std::string(header);
}

}  // namespace frogjump::server
