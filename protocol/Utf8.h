#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace frogjump::protocol {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF. JSON strings, and so keys of the tree, must be.
bool IsUtf8(std::string_view text);

// The character that starts at `at` in `text`, and moves `at` past it; nothing, with `at` moved
// one byte on, where no well-formed character starts.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at);

// Whether a character is a control (C0, DEL, C1), a line or paragraph separator or a format
// character (bidi embeddings, overrides and isolates, zero-width characters, soft hyphen, ...):
// characters that change how text around them reads rather than showing themselves.
bool IsControlOrFormat(char32_t character);

}  // namespace frogjump::protocol
