/*
 * Filters a name one UTF-8 character at a time. CleanDisplayName has NextCharacter decode the
 * front of the text, drops what Shown refuses and copies the rest byte for byte, so the result is
 * well-formed UTF-8. Every round removes at least one byte, which is what ends the loop.
 */
#include "server/auth/DisplayName.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace frogjump::server {
namespace {

// Both ends belong to the range.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// Controls (Cc), format characters (Cf, Unicode 15) and the two separators (Zl, Zp), in order.
constexpr std::array<CodeRange, 23> UNSHOWN = {{
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

bool Shown(char32_t code) {
    return std::none_of(UNSHOWN.begin(), UNSHOWN.end(), [code](const CodeRange& range) {
        return code >= range.first && code <= range.last;
    });
}

// The length of the UTF-8 sequence at the start of `text` and its code point; nullopt when it
// is not well formed (overlong, a surrogate, past U+10FFFF, cut short).
std::optional<std::pair<std::size_t, char32_t>> NextCharacter(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked: `text` must not be empty, which the caller's loop ensures.
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        return std::pair<std::size_t, char32_t>{1, lead};
    }
    // A lead of 0x80 to 0xBF is a continuation byte with no start, and gets length 0.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) {
        return std::nullopt;
    }
    // The mask keeps the lead's payload bits. For C3 A9 it leaves 3, and the loop makes (3 << 6) |
    // 0x29 = 0xE9, "é".
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    constexpr std::array<char32_t, 5> SMALLEST = {0, 0, 0x80, 0x800, 0x10000};
    // SMALLEST is indexed by length: C0 80 decodes to 0, below 0x80, and is refused as overlong.
    if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair<std::size_t, char32_t>{length, code};
}

}  // namespace

std::string CleanDisplayName(std::string_view name) {
    std::string clean;
    std::size_t characters = 0;
    // Counts kept code points, not bytes, so 64 characters may take up to 256 bytes.
    while (!name.empty() && characters < MAX_DISPLAY_NAME_CHARACTERS) {
        auto next = NextCharacter(name);
        // After a malformed sequence only one byte is skipped, so a good character right behind it
        // is still found.
        std::size_t length = next ? next->first : 1;
        if (next && Shown(next->second)) {
            clean.append(name.substr(0, length));
            ++characters;
        }
        name.remove_prefix(length);
    }
    return clean;
}

}  // namespace frogjump::server
