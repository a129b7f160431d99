#include "uikit/EasingNumber.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/services/Clock.h"
#include "platform/ui/Text.h"

namespace frogjump::uikit {

using namespace platform;

namespace {

Text& Label(const Component& number) {
    Text* label = number.GetComponent<Text>();
    if (label == nullptr) {
        throw std::logic_error("EasingNumber needs a Text on its object");
    }
    return *label;
}

// A decimal integer with blanks around it and an optional sign; anything else (an empty text,
// a number out of range) reads as 0.
int64_t ParseShownNumber(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) {
        return 0;
    }
    text = text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Truncates towards zero, saturating where a float beyond the 64-bit range would overflow.
int64_t TruncateToInt64(float value) {
    constexpr float LIMIT = 9223372036854775808.0f;  // 2^63
    if (value >= LIMIT) {
        return INT64_MAX;
    }
    if (value < -LIMIT) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

void EasingNumber::SetValue(int64_t value, int32_t milisecondsDuration) {
    _from = ParseShownNumber(Label(*this).text);
    _to = value;
    _isDirty = true;
    _lerp = 0;
    // A negative duration would run the progress backwards and never end: it counts as 0.
    _secondsDuration = static_cast<float>(std::max(milisecondsDuration, 0)) / 1000.0f;
}

void EasingNumber::Start() {
    _originalColor = Label(*this).color;
}

void EasingNumber::Update() {
    if (!_isDirty) {
        return;
    }
    Text& label = Label(*this);
    if (_lerp >= 1 || _secondsDuration == 0) {
        label.text = std::to_string(_to);
        _isDirty = false;
        label.color = _originalColor;
        return;
    }
    _lerp += Time::DeltaTime() / _secondsDuration;
    float t = std::clamp(_lerp, 0.0f, 1.0f);
    float from = static_cast<float>(_from);
    float to = static_cast<float>(_to);
    int64_t shown = TruncateToInt64(from + (to - from) * t);
    // The tint grows to a half-and-half mix at the midpoint and falls back to the resting
    // colour at the end.
    label.color = _lerp < 0.5f ? _originalColor + (_changingTipColor - _originalColor) * t
                               : _changingTipColor + (_originalColor - _changingTipColor) * t;
    label.text = std::to_string(shown);
}

}  // namespace frogjump::uikit
