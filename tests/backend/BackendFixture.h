#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/async/Dispatcher.h"
#include "platform/hosted/App.h"
#include "platform/hosted/Auth.h"
#include "platform/hosted/Credential.h"
#include "platform/hosted/memory/InMemoryBackend.h"
#include "platform/hosted/memory/InMemoryStore.h"
#include "tests/uikit/UiKitFixture.h"

namespace frogjump::backend::testing {

// A running scene with dialogs, an in-memory backend and one player signed in to it.
class BackendFixture : public uikit::testing::UiKitFixture {
  protected:
    std::shared_ptr<platform::InMemoryStore> store = std::make_shared<platform::InMemoryStore>();
    platform::App app{std::make_shared<platform::InMemoryBackend>(store)};
    platform::User player = SignIn("Frog Fan");

    platform::User SignIn(const std::string& name) {
        auto account = store->CreateAccount(name);
        std::string token = store->IssueIdToken(account.refreshToken, "frogjump-local");
        return Finish(platform::Auth::GetAuth(app).SignInWithCredentialAsync(
            platform::Credential::FromIdToken(token)));
    }

    // Steps frames until the task is done and returns its result (rethrowing its failure).
    // Work on real worker threads (downloads) gets a bounded wait between frames.
    template <class T>
    T Finish(platform::Task<T> task) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            driver.Step();
            if (!task.IsCompleted() && !runtime.GetDispatcher()->HasPending()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!task.IsCompleted()) {
            throw std::runtime_error("the task did not finish within 10 seconds");
        }
        return task.Result();
    }

    void StepUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < 100 && !done(); ++frame) {
            driver.Step();
        }
    }
};

}  // namespace frogjump::backend::testing
