#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/PlayerData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/hosted/App.h"
#include "platform/hosted/Auth.h"
#include "platform/hosted/memory/InMemoryBackend.h"
#include "platform/hosted/memory/InMemoryStore.h"
#include "platform/identity/AccountPicker.h"
#include "platform/identity/IdentitySignIn.h"
#include "platform/identity/InMemoryIdentityProvider.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/AllScenes.h"
#include "screens/OnlineSettings.h"
#include "tests/platform/services/TemporaryPreferences.h"
#include "tests/uikit/UiKitFixture.h"

namespace frogjump::screens::testing {

// An account picker that counts how often it is shown; it fails when it has no account.
class CountingPicker : public platform::AccountPicker {
  public:
    explicit CountingPicker(std::string account) : _account(std::move(account)) {}
    platform::Task<std::string> PickAccount() override {
        ++shown;
        if (_account.empty()) {
            throw std::runtime_error("the player closed the account picker");
        }
        co_return _account;
    }
    int shown = 0;

  private:
    std::string _account;
};

// The real scenes on an in-memory backend with its identity provider: the default app and
// sign-in are installed, the process-wide profile and settings start afresh, and the
// preferences live in a temporary folder.
class ScreensFixture : public uikit::testing::UiKitFixture {
  protected:
    ScreensFixture() {
        backend::PlayerData::instance() = backend::PlayerData();
        OnlineSettings::Shared() = OnlineSettings();
        platform::Random::InitState(7);
        scenes::RegisterAllScenes();
        platform::App::SetDefaultInstance(app);
        InstallPicker("alice");
        store->Set("/version", "release v25122301");
        store->Set("/totalSeconds", std::int64_t{6'000'000'000});
        SetNews(false, "", "");
    }
    ~ScreensFixture() override {
        platform::IdentitySignIn::ClearDefaultInstance();
        platform::App::ClearDefaultInstance();
        backend::PlayerData::instance() = backend::PlayerData();
    }

    // Timed waits still running (eased labels, rows coming in, the birds of "Game" appearing
    // one by one over six seconds) and dialogs still up are seen to their end, so that no
    // operation is left suspended when the runtime goes.
    void TearDown() override {
        for (int frame = 0; frame < 7 * 60; ++frame) {
            if (auto* dialog = VisibleDialog()) {
                dialog->OnOkClicked();
            }
            driver.Step();
        }
        UiKitFixture::TearDown();
    }

    // Sign-in through the in-memory provider; the picker answers `account` ("" fails).
    void InstallPicker(const std::string& account) {
        picker = std::make_shared<CountingPicker>(account);
        platform::IdentitySignIn::SetDefaultInstance(std::make_shared<platform::IdentitySignIn>(
            std::make_shared<platform::InMemoryIdentityProvider>(store), picker));
    }

    void SetNews(bool show, const std::string& caption, const std::string& text) {
        platform::Value::Map news;
        news["shouldDisplay"] = show;
        news["caption"] = caption;
        news["text"] = text;
        store->Set("/news", news);
    }

    void Load(const char* scene) {
        platform::SceneManager::LoadScene(scene);
        driver.StepFrames(2);
    }

    // Steps frames until `done` holds, with a bounded wait for work on other threads.
    bool StepUntil(const std::function<bool()>& done, int frames = 600) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done()) {
                return true;
            }
            driver.Step();
            if (!runtime.GetDispatcher()->HasPending()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return done();
    }

    // Answers every dialog that comes up with OK until `done` holds.
    bool AnswerUntil(const std::function<bool()>& done) {
        return StepUntil([&] {
            if (auto* dialog = VisibleDialog()) {
                dialog->OnOkClicked();
            }
            return done();
        });
    }

    // Signs `name` in with the in-memory backend and fills the profile with `record`.
    void SignInDirectly(const std::string& name, platform::Value::Map record) {
        auto account = store->CreateAccount(name);
        auto token = store->IssueIdToken(account.refreshToken, "frogjump-local");
        platform::Auth auth = platform::Auth::DefaultInstance();
        auto signIn = auth.SignInWithCredentialAsync(platform::Credential::FromIdToken(token));
        StepUntil([&] { return signIn.IsCompleted(); });
        platform::User user = signIn.Result();
        backend::PlayerData::instance().Init(user.userId, user.displayName, user.photoUrl, record,
                                             auth);
    }

    static platform::Value::Map Record(std::int64_t balance, std::int64_t contribution) {
        platform::Value::Map record;
        record["balance"] = balance;
        record["contribution"] = contribution;
        return record;
    }

    static platform::GameObject* Find(const char* name) { return platform::GameObject::Find(name); }
    static void Press(const char* name) { Find(name)->GetComponent<platform::Button>()->Click(); }
    static std::string DialogText() {
        auto* dialog = VisibleDialog();
        return dialog ? dialog->messageBoxText->text : "";
    }
    static bool IndicatorUp() { return Find("LoadingIndicator") != nullptr; }

    platform::testing::TemporaryPreferences preferences;
    std::shared_ptr<platform::InMemoryStore> store = std::make_shared<platform::InMemoryStore>();
    platform::App app{std::make_shared<platform::InMemoryBackend>(store)};
    std::shared_ptr<CountingPicker> picker;
};

}  // namespace frogjump::screens::testing
