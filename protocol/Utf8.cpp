/*
 * Decodes UTF-8 strictly, one character at a time, and classifies the decoded characters.
 * NextCharacter does the validation: the lead byte gives the length, the continuation bytes add
 * six bits each, and the result is then range-checked. IsUtf8 just runs it to the end of the text,
 * so the two cannot disagree on what is well formed.
 */
#include "protocol/Utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace frogjump::protocol {
namespace {

// The length of the sequence a lead byte starts, or 0 for a byte no sequence starts with.
int SequenceLength(unsigned char lead) {
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5
    // upwards would pass U+10FFFF.
    return lead < 0x80   ? 1
           : lead < 0xC2 ? 0
           : lead < 0xE0 ? 2
           : lead < 0xF0 ? 3
           : lead < 0xF5 ? 4
                         : 0;
}

// The format characters (general category Cf) and the line and paragraph separators, as ranges
// in ascending order.
constexpr std::array<std::pair<char32_t, char32_t>, 21> FORMAT_RANGES{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

}  // namespace

// `at` must be below text.size(), as the lead byte is read unchecked.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at) {
    // Advancing first leaves every failing return one byte on, so a caller's loop always
    // progresses.
    std::size_t start = at++;
    auto lead = static_cast<unsigned char>(text[start]);
    int length = SequenceLength(lead);
    if (length == 0 || text.size() - start < static_cast<std::size_t>(length)) {
        return std::nullopt;
    }
    // For E4 BD A0 the mask is 0x0F, leaving 4; the next bytes make it 0x13D, then U+4F60.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[start + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Two-byte forms need no check here because SequenceLength already refuses 0xC0 and 0xC1.
    bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return std::nullopt;
    }
    at = start + length;
    return point;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!NextCharacter(text, at)) {
            return false;
        }
    }
    return true;
}

bool IsControlOrFormat(char32_t character) {
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) {
        return true;
    }
    return std::any_of(FORMAT_RANGES.begin(), FORMAT_RANGES.end(), [&](const auto& range) {
        return character >= range.first && character <= range.second;
    });
}

}  // namespace frogjump::protocol
