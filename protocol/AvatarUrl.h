#pragma once

#include <cstddef>
#include <string_view>

namespace frogjump::protocol {

inline constexpr std::size_t MAX_AVATAR_URL_BYTES = 2048;

// Whether a photo address may stand in a player's record: an http or https address of at most
// MAX_AVATAR_URL_BYTES whose host is neither this machine's name ("localhost") nor an internal
// address (IsInternalAddress), and spells an IP address only in the usual notation. Every
// client downloads it, so nothing else (file:, data:, a huge string, a viewer's own network)
// is let in. A name may still resolve to an internal address: the client checks the address
// it connects to.
bool IsAvatarUrl(std::string_view url);

}  // namespace frogjump::protocol
