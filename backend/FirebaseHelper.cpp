/*
 * Reads game data from the hosted database and sends changes through callable backend functions.
 * Values the game cannot do without go through ReadRequired, which shows a message box and then
 * throws when they are missing. Writes share CallAmountFunction, whose failures reach the caller
 * as exceptions. Total seconds are also watched: one static handler receives each change and
 * raises onTotalSecondsChanged.
 */
#include "backend/FirebaseHelper.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/hosted/Functions.h"
#include "platform/hosted/Query.h"
#include "platform/hosted/ValueChangedEventArgs.h"
#include "platform/services/Log.h"
#include "uikit/MessageBox.h"

namespace frogjump::backend {

using namespace platform;
using uikit::MessageBox;
using uikit::MessageBoxButton;

namespace {

constexpr int LEADERBOARD_SIZE = 50;

// Tells the player that a value the game needs is missing, waits for the acknowledgement and
// then fails with the same text.
Task<Value> ReportMissing(std::string message) {
    // The exception is thrown only after the player has dismissed the box. No value is ever
    // returned; the result type just lets ReadRequired await this in its own return.
    co_await MessageBox::Show(message, "", MessageBoxButton::Ok);
    throw std::runtime_error(message);
}

// A one-shot read of a value the game cannot do without.
Task<Value> ReadRequired(DatabaseReference reference, std::string missingMessage) {
    // The reference and the message are taken by value, so they live in the coroutine while it is
    // suspended.
    DataSnapshot snapshot = co_await reference.GetValueAsync();
    if (!snapshot.Exists()) {
        co_return co_await ReportMissing(std::move(missingMessage));
    }
    co_return snapshot.GetValue();
}

// The order is ascending, so the last 50 entries are those with the highest values.
Task<DataSnapshot> Ranking(App app, std::string child) {
    co_return co_await Database::GetInstance(app)
        .GetReference("/users")
        .OrderByChild(std::move(child))
        .LimitToLast(LEADERBOARD_SIZE)
        .GetValueAsync();
}

Task<std::int32_t> CallAmountFunction(std::string name, std::int64_t amount, std::string testUid,
                                      App app, std::string idempotencyKey) {
    // Filled key by key: GCC 12 rejects a braced map of string literals inside a coroutine.
    Value::Map payload;
    payload["value"] = amount;
    payload["testUid"] = std::move(testUid);
    co_await Functions::GetInstance(app)
        .GetHttpsCallable(std::move(name))
        .CallAsync(payload, std::move(idempotencyKey));
    // This is a fixed result, not the backend's answer: it is reached only when the call did not
    // throw.
    co_return 1;
}

}  // namespace

Task<Value::Map> FirebaseHelper::GetNews(App app) {
    Value news =
        co_await ReadRequired(Database::GetInstance(app).GetReference("/news"), "新闻获取错误");
    Log::Info(news.TypeName());
    co_return news.AsMap();
}

Task<std::string> FirebaseHelper::GetVersion(App app) {
    Value version =
        co_await ReadRequired(Database::GetInstance(app).GetReference("/version"), "版本获取错误");
    co_return version.AsString();
}

Task<std::int64_t> FirebaseHelper::InitTotalSeconds(App app) {
    DatabaseReference reference = Database::GetInstance(app).GetReference("/totalSeconds");
    // The watch is added before the first read, so a change arriving during that read is not
    // missed. It stays in place even if the read then fails.
    reference.ValueChanged.Add(&ChangeHandler(), &FirebaseHelper::OnTotalSecondsValueChanged);
    Value total = co_await ReadRequired(reference, "时间获取错误");
    co_return total.AsInt64();
}

Task<Value::Map> FirebaseHelper::GetPlayerData(std::string userId, App app) {
    DataSnapshot snapshot = co_await Database::GetInstance(app)
                                .GetReference(fmt::format("/users/{}", userId))
                                .GetValueAsync();
    if (snapshot.Exists()) {
        co_return snapshot.GetValue().AsMap();
    }
    // A new player's record is created by uploading a balance of 0, and only after that succeeds
    // are matching zeros returned, without a second read. If the upload fails, its exception
    // replaces the result.
    Log::Warning("This user has no data");
    co_await UpdateBalance(0, userId, app);
    Value::Map fresh;
    fresh["contribution"] = std::int64_t{0};
    fresh["balance"] = std::int64_t{0};
    co_return fresh;
}

Task<DataSnapshot> FirebaseHelper::GetBalanceLeaderboard(App app) {
    return Ranking(std::move(app), "balance");
}

Task<DataSnapshot> FirebaseHelper::GetContributionLeaderboard(App app) {
    return Ranking(std::move(app), "contribution");
}

Task<std::int32_t> FirebaseHelper::Contribute(std::int64_t contribution, std::string testUid,
                                              App app, std::string idempotencyKey) {
    return CallAmountFunction("contribute", contribution, std::move(testUid), std::move(app),
                              std::move(idempotencyKey));
}

Task<std::int32_t> FirebaseHelper::UpdateBalance(std::int64_t balance, std::string testUid, App app,
                                                 std::string idempotencyKey) {
    // BalanceOutbox passes the key it stored with the balance, so a repeated upload carries the
    // same key as the first attempt.
    return CallAmountFunction("updateBalance", balance, std::move(testUid), std::move(app),
                              std::move(idempotencyKey));
}

FirebaseHelper& FirebaseHelper::ChangeHandler() {
    // Being static, the handler outlives the watches that hold its address.
    static FirebaseHelper handler;
    return handler;
}

void FirebaseHelper::OnTotalSecondsValueChanged(const Query&, const ValueChangedEventArgs& e) {
    // A broken watch reports its own error rather than a bare missing snapshot.
    if (e.error) {
        throw *e.error;
    }
    if (!e.snapshot || !e.snapshot->Exists()) {
        throw std::invalid_argument("Snapshot doesn't exist");
    }
    // With nobody listening the value is not even converted, but the error and missing-value
    // checks above apply regardless.
    if (!onTotalSecondsChanged.HasHandlers()) {
        return;
    }
    onTotalSecondsChanged.Raise(e.snapshot->GetValue().AsInt64());
}

}  // namespace frogjump::backend
