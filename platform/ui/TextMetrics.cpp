#include "platform/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace frogjump::platform {

namespace {

// One character of a UTF-8 text: where its bytes are and what it is.
struct Character {
    size_t begin;
    size_t end;
    char32_t code;
};

std::vector<Character> Characters(std::string_view text) {
    std::vector<Character> characters;
    size_t at = 0;
    while (at < text.size()) {
        auto lead = static_cast<unsigned char>(text[at]);
        // A stray continuation byte counts as a character of its own.
        size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        length = std::min(length, text.size() - at);
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        characters.push_back({at, at + length, code});
        at += length;
    }
    return characters;
}

// Chinese, Japanese and Korean characters and their full-width punctuation: lines may break
// before and after each of them.
bool IsWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x2026 ||
           c == 0x2014;
}

// Marks that never begin a line.
bool IsClosing(char32_t c) {
    static constexpr std::u32string_view CLOSING = U"，。、！？；：」』）】》〉…—”’,.!?;:)]}%";
    return CLOSING.find(c) != std::u32string_view::npos;
}

// Marks that never end a line.
bool IsOpening(char32_t c) {
    static constexpr std::u32string_view OPENING = U"「『（【《〈“‘([{";
    return OPENING.find(c) != std::u32string_view::npos;
}

bool BreakAllowedBefore(const Character& previous, const Character& next) {
    if (next.code == ' ' || IsClosing(next.code) || IsOpening(previous.code)) {
        return false;
    }
    return previous.code == ' ' || IsWide(previous.code) || IsWide(next.code);
}

std::string_view TrimEnd(std::string_view line) {
    while (!line.empty() && line.back() == ' ') {
        line.remove_suffix(1);
    }
    return line;
}

class EstimatedMetrics : public TextMetrics {
  public:
    float LineWidth(std::string_view utf8, int pixelSize) override {
        float ems = 0;
        for (const Character& character : Characters(utf8)) {
            ems += IsWide(character.code) ? 1.0f : 0.55f;
        }
        return std::ceil(ems * static_cast<float>(pixelSize));
    }
    float LineHeight(int pixelSize) override {
        return std::ceil(1.25f * static_cast<float>(pixelSize));
    }
};

TextMetrics*& Installed() {
    static TextMetrics* installed = nullptr;
    return installed;
}

// Lines of one paragraph (no line breaks of its own) into `lines`.
void BreakParagraph(std::string_view paragraph, float maxWidth, int pixelSize, TextMetrics& metrics,
                    std::vector<std::string>& lines) {
    std::vector<Character> characters = Characters(paragraph);
    // Byte offset where character `index` starts (the paragraph's end after the last).
    auto offset = [&](size_t index) {
        return index < characters.size() ? characters[index].begin : paragraph.size();
    };
    auto fits = [&](size_t first, size_t last) {
        std::string_view line = paragraph.substr(offset(first), offset(last) - offset(first));
        return metrics.LineWidth(TrimEnd(line), pixelSize) <= maxWidth;
    };
    auto emit = [&](size_t first, size_t last) {
        lines.emplace_back(TrimEnd(paragraph.substr(offset(first), offset(last) - offset(first))));
    };
    // Characters [lineStart, lastBreak) fit on the line being filled.
    size_t lineStart = 0;
    size_t lastBreak = 0;
    for (size_t next = 1; next <= characters.size(); ++next) {
        if (next < characters.size() &&
            !BreakAllowedBefore(characters[next - 1], characters[next])) {
            continue;
        }
        if (fits(lineStart, next)) {
            lastBreak = next;
            continue;
        }
        if (lastBreak > lineStart) {
            emit(lineStart, lastBreak);
            lineStart = lastBreak;
        }
        // What is left is one word wider than a line: it is cut where it overflows, with at
        // least one character on each line.
        while (!fits(lineStart, next)) {
            size_t cut = lineStart + 1;
            while (cut + 1 < next && fits(lineStart, cut + 1)) {
                ++cut;
            }
            emit(lineStart, cut);
            lineStart = cut;
        }
        lastBreak = next;
    }
    // The rest, unless a cut word ended the paragraph; an empty paragraph is an empty line.
    if (lineStart < characters.size() || characters.empty()) {
        emit(lineStart, characters.size());
    }
}

}  // namespace

TextMetrics& TextMetrics::Current() {
    static EstimatedMetrics estimate;
    TextMetrics* installed = Installed();
    return installed != nullptr ? *installed : estimate;
}

void TextMetrics::Install(TextMetrics* metrics) {
    Installed() = metrics;
}

std::vector<std::string> BreakLines(std::string_view text, float maxWidth, int pixelSize,
                                    TextMetrics& metrics) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (true) {
        size_t end = text.find('\n', begin);
        std::string_view paragraph = text.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (maxWidth > 0) {
            BreakParagraph(paragraph, maxWidth, pixelSize, metrics, lines);
        } else {
            lines.emplace_back(paragraph);
        }
        if (end == std::string_view::npos) {
            return lines;
        }
        begin = end + 1;
    }
}

float TextHeight(const Text& text, float width) {
    const Canvas* canvas = text.GetComponent<RectTransform>() != nullptr
                               ? text.GetComponent<RectTransform>()->FindCanvas()
                               : nullptr;
    float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale));
    TextMetrics& metrics = TextMetrics::Current();
    size_t lines = BreakLines(text.text, std::floor(width * scale), pixelSize, metrics).size();
    return static_cast<float>(lines) * metrics.LineHeight(pixelSize) / scale;
}

}  // namespace frogjump::platform
