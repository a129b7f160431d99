#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/hosted/App.h"
#include "platform/hosted/http/HttpBackend.h"
#include "platform/hosted/memory/InMemoryBackend.h"
#include "platform/hosted/memory/InMemoryStore.h"
#include "platform/identity/DevIdentityProviderClient.h"
#include "platform/identity/InMemoryIdentityProvider.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::platform::testing {

inline constexpr const char* WEB_CLIENT_ID = "frogjump-local";

// Steps frames until `task` finishes and returns its result (or rethrows its failure). Answers
// of a real server come over sockets, so the loop is bounded by wall-clock time.
template <class T>
T Await(HeadlessDriver& driver, const Task<T>& task) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task.IsCompleted()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the task did not finish within 20 s");
        }
        driver.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return task.Result();
}

// Steps frames until `done` holds; false when it did not within 20 s.
template <class Condition>
bool StepUntil(HeadlessDriver& driver, Condition done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        driver.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Backend clients over one in-memory store: each app is a client with a session of its own.
class InMemoryClients {
  public:
    static constexpr bool IS_SERVER = false;

    App NewApp() { return App(std::make_shared<InMemoryBackend>(_store)); }
    std::shared_ptr<IdentityProvider> NewIdentityProvider() {
        return std::make_shared<InMemoryIdentityProvider>(_store);
    }
    void SetVersion(const std::string& version) { _store->Set("/version", version); }
    void SetTotalSeconds(std::int64_t total) { _store->Set("/totalSeconds", total); }

    InMemoryStore& Store() { return *_store; }

  private:
    std::shared_ptr<InMemoryStore> _store = std::make_shared<InMemoryStore>(WEB_CLIENT_ID);
};

// Backend clients of a frogjump-server process on a free loopback port with a fresh data
// folder; the operator's content goes in through its admin command. Its clock is the tests'
// (--test-clock).
class ServerClients {
  public:
    static constexpr bool IS_SERVER = true;

    App NewApp() { return App(std::make_shared<HttpBackend>(HttpBackendOptions{BaseUrl()})); }
    std::shared_ptr<IdentityProvider> NewIdentityProvider() {
        return std::make_shared<DevIdentityProviderClient>(BaseUrl());
    }
    void SetVersion(const std::string& version) { Admin("set-version " + version); }
    void SetTotalSeconds(std::int64_t total) { Admin(fmt::format("set-total-seconds {}", total)); }
    void Revoke(const std::string& uid) { Admin("revoke --uid " + uid); }

    std::string BaseUrl() const { return fmt::format("http://127.0.0.1:{}", _server->Port()); }
    const std::filesystem::path& DataFolder() const { return _data.Path(); }
    std::unique_ptr<server::testing::ServerProcess>& Server() { return _server; }

  private:
    void Admin(const std::string& command) {
        std::string line =
            fmt::format("{} admin --data {} {} >/dev/null",
                        server::testing::ServerProcess::Binary(), _data.Path().string(), command);
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

    server::testing::TempDir _data;
    std::unique_ptr<server::testing::ServerProcess> _server =
        std::make_unique<server::testing::ServerProcess>(_data.Path(),
                                                         std::vector<std::string>{"--test-clock"});
};

}  // namespace frogjump::platform::testing
