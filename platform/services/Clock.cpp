/*
 * Keeps game time as a running sum of frame times and derives UTC from it, or from the system
 * clock plus an offset once FollowSystemUtc has run.
 */
#include "platform/services/Clock.h"

#include "platform/engine/Runtime.h"

namespace frogjump::platform {

void Clock::Advance(float deltaSeconds) {
    _deltaTime = deltaSeconds;
    _now += deltaSeconds;
}

Clock::UtcTime Clock::UtcNow() const {
    if (_followsSystem) {
        return std::chrono::system_clock::now() + _systemOffset;
    }
    auto elapsed = std::chrono::duration<double>(_now - _utcOriginGameTime);
    return _utcOrigin + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
}

void Clock::SetUtcNow(UtcTime now) {
    _systemOffset = now - std::chrono::system_clock::now();
    _utcOrigin = now;
    // Set at game time 100, a reading at 130 gives `now` plus 30 seconds.
    _utcOriginGameTime = _now;
}

void Clock::FollowSystemUtc() {
    if (!_followsSystem) {
        // Read before the switch, so UTC does not jump when the mode changes.
        _systemOffset = UtcNow() - std::chrono::system_clock::now();
        _followsSystem = true;
    }
}

float Time::Now() {
    return static_cast<float>(Runtime::Current().GetClock().Now());
}
float Time::DeltaTime() {
    return Runtime::Current().GetClock().DeltaTime();
}
Clock::UtcTime Time::UtcNow() {
    return Runtime::Current().GetClock().UtcNow();
}

}  // namespace frogjump::platform
