/*
 * Edits UTF-8 text at its end, where characters are code points found by their first byte. Insert
 * counts what is already committed against the limit and appends whole characters; the composition
 * is not counted.
 */
#include "platform/frontend/desktop/TextEditBuffer.h"

#include <algorithm>

namespace frogjump::platform {

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

size_t CountCodePoints(std::string_view utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(),
                                             [](char byte) { return !IsContinuationByte(byte); }));
}

}  // namespace

TextEditBuffer::TextEditBuffer(std::string text, size_t maxCodePoints)
    : _text(std::move(text)), _maxCodePoints(maxCodePoints) {}

void TextEditBuffer::Insert(std::string_view utf8) {
    _composition.clear();
    // Without a limit the byte count serves as room, since no text has more characters than bytes.
    // With a limit of 5 and 4 characters committed, the loop takes one more.
    size_t room = _maxCodePoints == UNLIMITED ? utf8.size() : _maxCodePoints;
    size_t used = _maxCodePoints == UNLIMITED ? 0 : CountCodePoints(_text);
    size_t end = 0;
    for (size_t characters = used; end < utf8.size() && characters < room; ++characters) {
        ++end;
        while (end < utf8.size() && IsContinuationByte(utf8[end])) {
            ++end;
        }
    }
    _text.append(utf8.substr(0, end));
}

void TextEditBuffer::Backspace() {
    if (!_composition.empty() || _text.empty()) {
        return;
    }
    // For "a" followed by a three-byte hanzi, start moves from 3 to 1 and one byte remains.
    size_t start = _text.size() - 1;
    while (start > 0 && IsContinuationByte(_text[start])) {
        --start;
    }
    _text.erase(start);
}

}  // namespace frogjump::platform
