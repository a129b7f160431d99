#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frogjump::platform {

// The text being typed into a field: committed UTF-8 text plus the IME's composition, the
// characters still being composed (pinyin turning into hanzi), shown but not yet part of the
// text.
class TextEditBuffer {
  public:
    static constexpr size_t UNLIMITED = 0;

    explicit TextEditBuffer(std::string text = {}, size_t maxCodePoints = UNLIMITED);

    const std::string& Text() const { return _text; }
    const std::string& Composition() const { return _composition; }

    // Appends committed text and ends the composition. Characters beyond the length limit are
    // dropped whole, never cut inside a character.
    void Insert(std::string_view utf8);
    void SetComposition(std::string utf8) { _composition = std::move(utf8); }
    // Removes the last character. While composing, the IME edits its composition itself.
    void Backspace();

  private:
    std::string _text;
    std::string _composition;
    size_t _maxCodePoints;
};

}  // namespace frogjump::platform
