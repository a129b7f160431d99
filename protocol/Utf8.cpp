/*
 * Validates UTF-8 one sequence at a time: the lead byte sets the length, continuation bytes add
 * six bits each, and the finished code point is checked for range.
 */
#include "protocol/Utf8.h"

namespace frogjump::protocol {
namespace {

// The length of the sequence a lead byte starts, or 0 for a byte no sequence starts with.
int SequenceLength(unsigned char lead) {
    // 80 to BF are continuation bytes, C0 and C1 could start only overlong forms, and F5 upwards
    // would pass U+10FFFF.
    return lead < 0x80   ? 1
           : lead < 0xC2 ? 0
           : lead < 0xE0 ? 2
           : lead < 0xF0 ? 3
           : lead < 0xF5 ? 4
                         : 0;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int length = SequenceLength(lead);
        if (length == 0 || text.size() - i < static_cast<std::size_t>(length)) {
            return false;
        }
        // The mask keeps the lead's payload bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace frogjump::protocol
