#pragma once

#include <gtest/gtest.h>

#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/services/Log.h"

namespace frogjump::platform::testing {

// A fresh runtime driven headless, with the log captured.
class RuntimeFixture : public ::testing::Test {
  protected:
    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
};

}  // namespace frogjump::platform::testing
