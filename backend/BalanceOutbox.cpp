#include "backend/BalanceOutbox.h"

#include <fmt/format.h>

#include "backend/FirebaseHelper.h"
#include "platform/async/Dispatcher.h"
#include "platform/hosted/BackendError.h"
#include "platform/hosted/IdempotencyKey.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "protocol/Json.h"

namespace frogjump::backend {

using namespace platform;
using protocol::Json;

namespace {

// {"<uid>": {"balance": N, "key": "..."}, ...}
constexpr const char* OUTBOX_KEY = "balanceOutbox";

// The upload that is being sent, and the main thread it finishes on: one whose runtime has
// ended never finishes, and what it was sending is still pending.
struct RunningUpload {
    Task<> task;
    std::weak_ptr<Dispatcher> mainThread;
};
std::optional<RunningUpload> draining;

Json Stored() {
    auto stored = protocol::ParseJson(Preferences::GetString(OUTBOX_KEY, "{}"));
    if (!stored || !stored->is_object()) {
        Log::Error("The pending balance uploads are unreadable and were forgotten");
        return Json::object();
    }
    return *stored;
}

void Store(const Json& outbox) {
    Preferences::SetString(OUTBOX_KEY, protocol::DumpJson(outbox));
}

// Removes the player's upload if it is still the one with `key`: a newer one stays.
void Remove(const std::string& userId, const std::string& key) {
    Json outbox = Stored();
    if (outbox.contains(userId) && outbox[userId].value("key", "") == key) {
        outbox.erase(userId);
        Store(outbox);
    }
}

}  // namespace

std::optional<BalanceOutbox::Upload> BalanceOutbox::Pending(const std::string& userId) {
    Json outbox = Stored();
    const Json& upload = outbox.value(userId, Json());
    auto balance =
        upload.is_object() ? protocol::AsInt64(upload.value("balance", Json())) : std::nullopt;
    if (!balance || !upload.value("key", Json()).is_string()) {
        return std::nullopt;
    }
    return Upload{*balance, upload["key"]};
}

void BalanceOutbox::Post(const std::string& userId, std::int64_t balance, App app) {
    Json outbox = Stored();
    outbox[userId] = {{"balance", balance}, {"key", NewIdempotencyKey()}};
    Store(outbox);
    // A running upload picks the new balance up when it is done.
    if (!Draining()) {
        draining = RunningUpload{Drain(userId, std::move(app)), CurrentDispatcher()};
        draining->task.Forget();
    }
}

Task<> BalanceOutbox::Flush(std::string userId, App app) {
    if (Draining()) {
        try {
            co_await draining->task;
        } catch (const std::exception&) {
            // Whatever it could not send is still pending and goes now.
        }
    }
    if (Pending(userId)) {
        draining = RunningUpload{Drain(userId, std::move(app)), CurrentDispatcher()};
        co_await draining->task;
    }
}

void BalanceOutbox::Discard(const std::string& userId) {
    Json outbox = Stored();
    outbox.erase(userId);
    Store(outbox);
}

bool BalanceOutbox::Draining() {
    return draining && !draining->task.IsCompleted() &&
           draining->mainThread.lock() == CurrentDispatcher();
}

Task<> BalanceOutbox::Drain(std::string userId, App app) {
    while (std::optional<Upload> upload = Pending(userId)) {
        std::optional<BackendError> refused;
        try {
            co_await FirebaseHelper::UpdateBalance(upload->balance, userId, app, upload->key);
        } catch (const BackendError& error) {
            if (error.IsTransient()) {
                throw;  // it stays for the next try
            }
            refused = error;
        }
        Remove(userId, upload->key);
        if (refused) {
            Log::Error(fmt::format("The balance {} was refused and is not uploaded again: {}",
                                   upload->balance, refused->what()));
        }
    }
}

}  // namespace frogjump::backend
