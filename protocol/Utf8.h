#pragma once

#include <string_view>

namespace frogjump::protocol {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF. JSON strings, and so keys of the tree, must be.
bool IsUtf8(std::string_view text);

}  // namespace frogjump::protocol
