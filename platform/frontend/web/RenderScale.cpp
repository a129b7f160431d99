#include "platform/frontend/web/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace frogjump::platform {

namespace {
// The longest wait for a raise, in groups: about half a minute at 55 frames a second.
constexpr int MOST_FAST_GROUPS_TO_RAISE = 96;
constexpr float RAISE_STEP = 1.1f;
}  // namespace

void RenderScale::FrameDrawn(double seconds) {
    if (seconds > STALL_SECONDS) {
        return;
    }
    _seconds += seconds;
    if (++_frames < GROUP_FRAMES && _seconds < GROUP_SECONDS) {
        return;
    }
    double mean = _seconds / _frames;
    _frames = 0;
    _seconds = 0;
    if (mean > SLOW_FRAME_SECONDS) {
        Lower(mean);
        return;
    }
    _justRaised = false;
    if (mean >= FAST_FRAME_SECONDS || _scale >= 1) {
        _fastGroups = 0;
    } else if (++_fastGroups >= _fastGroupsToRaise) {
        Raise();
    }
}

void RenderScale::Lower(double meanSeconds) {
    if (_justRaised) {
        _fastGroupsToRaise = std::min(_fastGroupsToRaise * 2, MOST_FAST_GROUPS_TO_RAISE);
    }
    _justRaised = false;
    _fastGroups = 0;
    // A frame's cost grows with the pixels, the square of the scale: aim at 60 frames a
    // second, giving up at most half of the pixels at once.
    float step = static_cast<float>(std::sqrt((1.0 / 60) / meanSeconds));
    _scale = std::max(_scale * std::max(step, 0.7f), LOWEST);
}

void RenderScale::Raise() {
    _scale = std::min(_scale * RAISE_STEP, 1.0f);
    _fastGroups = 0;
    _justRaised = true;
}

}  // namespace frogjump::platform
