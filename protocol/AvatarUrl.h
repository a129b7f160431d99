#pragma once

#include <cstddef>
#include <string_view>

namespace frogjump::protocol {

inline constexpr std::size_t MAX_AVATAR_URL_BYTES = 2048;

// Whether a photo address may stand in a player's record: an http or https address of at most
// MAX_AVATAR_URL_BYTES. Every client downloads it, so nothing else (file:, data:, a huge
// string) is let in.
bool IsAvatarUrl(std::string_view url);

}  // namespace frogjump::protocol
