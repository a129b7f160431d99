/*
 * Takes the player from the click to a filled profile. SignInPlayer gets an account from the
 * identity provider, trades its ID token for a backend user, sends waiting seconds, reads the
 * record and fills PlayerData, in that order, since each step needs the one before. The debugging
 * path fills PlayerData with made-up values instead. Both paths end in FinishSignIn, which closes
 * the panel and shows the news. The tasks hold a Ref to the panel and test it after a wait,
 * because the panel may be gone by then.
 */
#include "screens/SignInUI.h"

#include <fmt/format.h>

#include <exception>
#include <optional>

#include "backend/BalanceOutbox.h"
#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "platform/engine/GameObject.h"
#include "platform/hosted/Credential.h"
#include "platform/identity/IdentitySignIn.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "screens/FailureText.h"
#include "screens/ReportFailure.h"
#include "uikit/LoadingIndicator.h"
#include "uikit/MessageBox.h"

namespace frogjump::screens {

using namespace platform;
using backend::FirebaseHelper;
using backend::PlayerData;
using uikit::LoadingIndicator;
using uikit::MessageBox;
using uikit::MessageBoxButton;

namespace {

constexpr const char* SIGN_IN_FAILED = "登录失败 ";
// The test player has no picture: the card and the rows show the placeholder.
constexpr const char* DEBUG_AVATAR_URL = "";

}  // namespace

void SignInUI::Awake() {
    // The client ID is taken from the scene's setting here, and SignIn hands this configuration on
    // at each click.
    _configuration.webClientId = webClientId;
    _configuration.requestIdToken = true;
    if (signInButton) {
        signInButton->onClick.Add(this, &SignInUI::OnSignIn);
    }
}

void SignInUI::OnDestroy() {
    if (signInButton) {
        signInButton->onClick.Remove(this, &SignInUI::OnSignIn);
    }
}

void SignInUI::OnEnable() {
    // When the profile is already filled, as on coming back to "Main" after a contribution, the
    // panel closes itself at once.
    if (PlayerData::instance().initialized()) {
        GetGameObject().SetActive(false);
    }
}

void SignInUI::Start() {
    MessageBox::Show(
        "关于顺利地进行游戏：\n“玛利亚之墙”内的人类需要正确的上网姿势以便使用谷歌登录以及与服务器"
        "通信",
        "现在可以公开的情报", MessageBoxButton::Ok)
        .Forget();
}

void SignInUI::OnSignIn() {
    SignIn().Forget();
}

void SignInUI::DebugSignIn() {
    SignInForDebugging().Forget();
}

Task<> SignInUI::SignIn() {
    Ref<SignInUI> self(this);
    // SignInPlayer is static and gets the configuration by value, so it can run to its end and
    // fill the profile even if the panel is destroyed meanwhile; only the closing steps are then
    // skipped.
    Auth auth = co_await SignInPlayer(_configuration);
    if (self) {
        co_await self->FinishSignIn(auth);
    }
}

Task<Auth> SignInUI::SignInPlayer(SignInConfiguration configuration) {
    LoadingIndicator::Show();
    IdentitySignIn::SetConfiguration(configuration);
    // These two are set after the caller's configuration, so they hold whatever the caller passed.
    IdentitySignIn::Configuration().useGameSignIn = false;
    IdentitySignIn::Configuration().requestIdToken = true;
    IdentitySignIn& identity = IdentitySignIn::DefaultInstance();

    std::optional<IdentityAccount> account;
    // Kept for later because C++ allows no co_await inside a catch block: the picker has to be
    // opened after the handler has ended, and the error must outlive it.
    std::exception_ptr silentFailure;
    try {
        account = co_await identity.SignInSilently();
    } catch (...) {
        silentFailure = std::current_exception();
    }
    if (!account) {
        try {
            account = co_await identity.SignIn();
        } catch (...) {
            // The silent sign-in's failure is the one reported below.
        }
    }
    if (!account) {
        LoadingIndicator::Hide();
        MessageBox::Show(SIGN_IN_FAILED, "", MessageBoxButton::Ok).Forget();
        std::rethrow_exception(silentFailure);
    }
    LoadingIndicator::Hide();
    Log::Info(fmt::format("Google user signed in successfully: {} ({})", account->displayName,
                          account->userId));
    LoadingIndicator::Show();

    Auth auth = Auth::DefaultInstance();
    // Optional so that it can be declared before the try block, filled in it and read after it;
    // past the catch it has a value, since a failure rethrows.
    std::optional<User> user;
    try {
        user = co_await auth.SignInWithCredentialAsync(Credential::FromIdToken(account->idToken));
    } catch (const std::exception& error) {
        LoadingIndicator::Hide();
        MessageBox::Show(SIGN_IN_FAILED + FailureText(error), "", MessageBoxButton::Ok).Forget();
        throw;
    }
    LoadingIndicator::Hide();
    Log::Info(fmt::format("Firebase user signed in successfully: {} ({})", user->displayName,
                          user->userId));
    LoadingIndicator::Show();

    try {
        // Seconds banked while the backend could not be reached go first, so the record has them.
        co_await backend::BalanceOutbox::Flush(user->userId, auth.GetApp());
        // The record is read only after the flush has finished; reading it earlier could fill the
        // profile with a balance that lacks those seconds.
        Value::Map record = co_await FirebaseHelper::GetPlayerData(user->userId, auth.GetApp());
        PlayerData::instance().Init(user->userId, user->displayName, user->photoUrl, record, auth);
    } catch (const std::exception& error) {
        ReportFailure(error);
        throw;
    }
    LoadingIndicator::Hide();
    co_return auth;
}

Task<> SignInUI::SignInForDebugging() {
    Ref<SignInUI> self(this);
    Auth auth = Auth::DefaultInstance();
    LoadingIndicator::Show();
    // One number serves both texts: 42 gives TestUserId42 and TestDisplayName42.
    int n = Random::Range(0, 99999);
    Value::Map record;
    record["balance"] = std::int64_t{0};
    record["contribution"] = std::int64_t{0};
    PlayerData::instance().Init(fmt::format("TestUserId{}", n), fmt::format("TestDisplayName{}", n),
                                DEBUG_AVATAR_URL, record, auth);
    LoadingIndicator::Hide();
    co_await MessageBox::Show("OK", "", MessageBoxButton::Ok);
    if (self) {
        co_await self->FinishSignIn(auth);
    }
}

Task<> SignInUI::FinishSignIn(Auth auth) {
    Ref<SignInUI> self(this);
    Value news = co_await FirebaseHelper::GetNews(auth.GetApp());
    // The panel is needed only for hiding. The news is a local of this task, so it is still shown
    // when the panel was destroyed during the fetch.
    if (self) {
        self->GetGameObject().SetActive(false);
    }
    if (news.At("shouldDisplay").AsBool()) {
        // Stored news relies on this: "caption" is the body and "text" the title.
        co_await MessageBox::Show(news.At("caption").AsString(), news.At("text").AsString(),
                                  MessageBoxButton::Ok);
    }
}

}  // namespace frogjump::screens
