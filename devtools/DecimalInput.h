#pragma once

#include <cstdint>
#include <string>

namespace frogjump::devtools {

// A typed signed 32-bit decimal integer: blanks around it and a leading sign allowed. Anything
// else fails with a message that quotes the text.
std::int32_t ParseInt32(const std::string& text);

}  // namespace frogjump::devtools
