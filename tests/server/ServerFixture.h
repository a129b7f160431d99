#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {

// A frogjump-server process with a data folder of its own, and a client of it.
class ServerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        _server = std::make_unique<ServerProcess>(_data.Path());
        _client = std::make_unique<HttpClient>(_server->Port());
    }

    TempDir _data;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<HttpClient> _client;
};

}  // namespace frogjump::server::testing
