#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace frogjump::uikit {

// Turns the text label on its own object into an animated integer counter: a new value is
// counted to from the number shown now, with the text tinted towards red while it changes.
class EasingNumber : public platform::Component {
  public:
    // Counts from the number the label shows to `value` over `milisecondsDuration`; a duration
    // of 0 or less shows `value` on the next frame without animation.
    void SetValue(int64_t value, int32_t milisecondsDuration);

  protected:
    void Start() override;
    void Update() override;

  private:
    bool _isDirty = false;
    int64_t _from = 0;
    int64_t _to = 0;
    float _lerp = 0;
    float _secondsDuration = 0;
    platform::Color _originalColor;
    const platform::Color _changingTipColor = platform::Color::Red();
};

}  // namespace frogjump::uikit
