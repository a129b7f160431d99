#pragma once

#include <cstdint>

namespace frogjump::uikit {

// The button the user pressed to answer a message box.
enum class MessageBoxResult : int32_t {
    Ok = 0,
    Cancel = 1,
};

}  // namespace frogjump::uikit
