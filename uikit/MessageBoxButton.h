#pragma once

#include <cstdint>

namespace frogjump::uikit {

// The buttons a message box offers.
enum class MessageBoxButton : int32_t {
    Ok = 0,
    OkCancel = 1,
};

}  // namespace frogjump::uikit
