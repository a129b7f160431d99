#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/hosted/Auth.h"
#include "platform/hosted/BackendError.h"
#include "platform/hosted/DependencyCheck.h"
#include "platform/hosted/Functions.h"
#include "platform/hosted/Query.h"
#include "platform/services/Log.h"
#include "tests/platform/hosted/BackendClients.h"

namespace frogjump::platform::testing {

// A headless runtime and backend clients of one kind (in memory or a real server), with
// helpers that run a call to its end by stepping frames.
template <class Clients>
class ClientSuiteFixture : public ::testing::Test {
  protected:
    struct Player {
        App app;
        User user;
    };

    // Work handed to the main thread after the test's clients went is run, not leaked.
    void TearDown() override { driver.Step(); }

    std::string IdTokenFor(const std::string& name, const std::string& audience = WEB_CLIENT_ID) {
        auto provider = clients.NewIdentityProvider();
        auto account = Await(driver, provider->CreateAccount(name));
        return Await(driver, provider->IssueIdToken(account.refreshToken, audience));
    }

    // A new client signed in as a new account called `name`.
    Player SignUp(const std::string& name) {
        App app = clients.NewApp();
        std::string token = IdTokenFor(name);
        User user = Await(
            driver, Auth::GetAuth(app).SignInWithCredentialAsync(Credential::FromIdToken(token)));
        return {app, user};
    }

    Value Call(const App& app, const std::string& name, Value data) {
        return Await(driver, Functions::GetInstance(app).GetHttpsCallable(name).CallAsync(data));
    }

    DataSnapshot Read(const Query& query) { return Await(driver, query.GetValueAsync()); }
    DataSnapshot Read(const App& app, const std::string& path) {
        return Read(Database::GetInstance(app).GetReference(path));
    }

    // The status name of the refusal `task` ends with; fails the test if it succeeds.
    template <class T>
    std::string RefusalOf(const Task<T>& task) {
        try {
            Await(driver, task);
        } catch (const BackendError& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
            return error.StatusName();
        }
        ADD_FAILURE() << "the call succeeded";
        return "";
    }

    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
    Clients clients;
};

// Records every notification of the value-changed subscriptions it is attached to; throws
// from the handler, after recording, when told to.
struct ValueRecorder {
    std::vector<ValueChangedEventArgs> seen;
    bool fail = false;

    void OnChanged(const Query&, const ValueChangedEventArgs& e) {
        seen.push_back(e);
        if (fail) {
            throw std::invalid_argument("Snapshot doesn't exist");
        }
    }
    // The delivered values; an error shows as the text "error".
    std::vector<Value> Values() const {
        std::vector<Value> values;
        for (const ValueChangedEventArgs& e : seen) {
            values.push_back(e.snapshot ? e.snapshot->GetValue() : Value("error"));
        }
        return values;
    }
    bool Saw(const Value& value) const { return !seen.empty() && Values().back() == value; }
};

struct ClientKindNames {
    template <class Clients>
    static std::string GetName(int) {
        return Clients::IS_SERVER ? "Server" : "InMemory";
    }
};

using ClientKinds = ::testing::Types<InMemoryClients, ServerClients>;

}  // namespace frogjump::platform::testing
