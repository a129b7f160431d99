#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace frogjump::platform {

// A one-line text box; the front end draws and edits `text` (UTF-8).
class InputField : public Component {
  public:
    std::string text;

    static constexpr auto Settings() { return std::tuple{&InputField::text}; }
};

}  // namespace frogjump::platform
