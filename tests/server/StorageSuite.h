#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

#include "server/storage/Storage.h"

namespace frogjump::server::testing {

// Where a storage keeps its data; Open may be called again after the last one was closed.
class StorageHome {
  public:
    virtual ~StorageHome() = default;
    virtual std::unique_ptr<Storage> Open() = 0;
    // Runs SQL on the database directly, as an older version of the server left it.
    virtual void RunScript(const std::string& sql) = 0;
};

struct StorageBackend {
    std::string name;
    std::function<std::unique_ptr<StorageHome>()> makeHome;

    friend void PrintTo(const StorageBackend& backend, std::ostream* out) { *out << backend.name; }
};

// Queues a write that holds the writer until the promise is kept, so that the writes queued
// meanwhile run as one group.
std::promise<void> HoldWriter(Storage& storage);

// A "contribute" of `uid`'s own seconds, as the server prepares the call.
WriteFunction ContributeCall(const std::string& uid, std::int64_t seconds, std::int64_t now = 1000);

// The behaviour every storage implementation shares; instantiated once per implementation.
class StorageSuite : public ::testing::TestWithParam<StorageBackend> {
  protected:
    void SetUp() override;
    void Reopen();

    std::unique_ptr<StorageHome> _home;
    std::unique_ptr<Storage> _storage;
};

}  // namespace frogjump::server::testing
