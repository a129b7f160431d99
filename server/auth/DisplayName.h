#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frogjump::server {

// Every board and every client shows a player's name, so it is kept short and printable.
inline constexpr std::size_t MAX_DISPLAY_NAME_CHARACTERS = 64;

// `name` (UTF-8) without control characters (C0, DEL, C1), format characters (bidi overrides
// and isolates, zero-width ones, the byte-order mark and the like), line and paragraph
// separators and bytes that are not UTF-8, then cut to its first MAX_DISPLAY_NAME_CHARACTERS
// characters.
std::string CleanDisplayName(std::string_view name);

}  // namespace frogjump::server
