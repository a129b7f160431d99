/*
 * Runs backend calls and message boxes from button handlers. Most handlers start a coroutine and
 * forget it, so the button returns at once and the result arrives later. Send and
 * CallAmountFunction pass their failures through ReportAndRethrow, which shows a box and still
 * lets the exception end the task; the leaderboard query writes only to the log.
 */
#include "devtools/FirebaseFunctionsTest.h"

#include <string>

#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "devtools/DecimalInput.h"
#include "platform/hosted/Auth.h"
#include "platform/hosted/Functions.h"
#include "platform/hosted/Query.h"
#include "platform/hosted/ValueJson.h"
#include "platform/identity/SignInConfiguration.h"
#include "platform/services/Log.h"
#include "screens/SignInUI.h"
#include "uikit/MessageBox.h"

namespace frogjump::devtools {

using namespace platform;
using uikit::MessageBox;
using uikit::MessageBoxButton;

namespace {

// Shows the failure under "Failed" without waiting, then lets it end the operation.
[[noreturn]] void ReportAndRethrow() {
    // The bare throw needs an exception in flight, so this may be called only from inside a catch
    // block. Anything not derived from std::exception passes on without a box.
    try {
        throw;
    } catch (const std::exception& error) {
        MessageBox::Show(error.what(), "Failed", MessageBoxButton::Ok).Forget();
        throw;
    }
}

}  // namespace

void FirebaseFunctionsTest::Start() {
    if (backend::PlayerData::instance().initialized()) {
        return;
    }
    SignInConfiguration configuration;
    configuration.webClientId = webClientId;
    configuration.requestIdToken = true;
    screens::SignInUI::SignInPlayer(configuration).Forget();
}

void FirebaseFunctionsTest::OnSend() {
    Send().Forget();
}

void FirebaseFunctionsTest::OnContribute() {
    CallAmountFunction(true).Forget();
}

void FirebaseFunctionsTest::OnUpdateBalance() {
    CallAmountFunction(false).Forget();
}

void FirebaseFunctionsTest::GetLeaderboard() {
    GetContributionLeaderboard2().Forget();
}

void FirebaseFunctionsTest::GetNews() {
    // Nothing waits for an answer, so the boxes 0 to 4 are requested back to back, the later ones
    // while earlier ones may still be open.
    for (int i = 0; i < 5; ++i) {
        MessageBox::Show(std::to_string(i), "", MessageBoxButton::Ok).Forget();
    }
}

Task<> FirebaseFunctionsTest::Send() {
    // Taken before the first co_await; after it, members may be reached only if this reference
    // still holds.
    Ref<FirebaseFunctionsTest> self(this);
    try {
        std::string stored = co_await addMessage(valueInputField->text);
        // The screen may have gone while the call was on its way.
        if (self && self->text) {
            self->text->text = stored;
        }
    } catch (...) {
        ReportAndRethrow();
    }
}

Task<> FirebaseFunctionsTest::CallAmountFunction(bool contribute) {
    try {
        // Parsed inside the try, so a mistyped number is shown in the same box as a backend
        // failure. Both fields are read before the first suspension, and the screen is not touched
        // after it.
        std::int32_t value = ParseInt32(valueInputField->text);
        std::string testUid = testUidInputField->text;
        App app = backend::PlayerData::instance().GetApp();
        if (contribute) {
            co_await backend::FirebaseHelper::Contribute(value, testUid, app);
        } else {
            co_await backend::FirebaseHelper::UpdateBalance(value, testUid, app);
        }
    } catch (...) {
        ReportAndRethrow();
    }
}

// The text is taken by value because a coroutine keeps its own copy of such a parameter, while a
// reference could dangle across the co_await.
Task<std::string> FirebaseFunctionsTest::addMessage(std::string text) {
    Value::Map payload;
    payload["text"] = std::move(text);
    payload["push"] = true;
    Value result = co_await Functions::GetInstance(Auth::DefaultInstance().GetApp())
                       .GetHttpsCallable("addMessage")
                       .CallAsync(payload);
    co_return result.At("text").AsString();
}

Task<> FirebaseFunctionsTest::GetContributionLeaderboard2() {
    DataSnapshot snapshot = co_await Database::DefaultInstance()
                                .GetReference("/contributions")
                                .OrderByChild("contribution")
                                .LimitToFirst(50)
                                .GetValueAsync();
    for (const DataSnapshot& child : snapshot.Children()) {
        Log::Info(child.Key());
        Log::Info(ToJson(child.GetValue()).dump());
    }
}

}  // namespace frogjump::devtools
