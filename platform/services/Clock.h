#pragma once

#include <chrono>

namespace frogjump::platform {

// The runtime's clocks. Game time is the sum of the frame times the front end passed in; UTC
// time advances with it from an origin taken at start-up, so a headless run that steps time
// also steps the wall clock, and a test can set the origin. A front end in front of a player
// makes UTC follow the system clock instead: game time stops while a modal loop runs and is
// capped after a stall, and what the player reads as the time of day must not drift.
class Clock {
  public:
    using UtcTime = std::chrono::system_clock::time_point;

    Clock() : _utcOrigin(std::chrono::system_clock::now()) {}

    void Advance(float deltaSeconds);
    double Now() const { return _now; }
    float DeltaTime() const { return _deltaTime; }
    UtcTime UtcNow() const;
    // The UTC time it is now; later UTC readings advance from it with the game clock.
    void SetUtcNow(UtcTime now);
    // From now on UTC is the system's, shifted by what SetUtcNow set.
    void FollowSystemUtc();

  private:
    double _now = 0;
    float _deltaTime = 0;
    UtcTime _utcOrigin;
    double _utcOriginGameTime = 0;
    bool _followsSystem = false;
    // UTC minus the system clock, while following it.
    std::chrono::system_clock::duration _systemOffset{0};
};

// What game code reads: the clocks of the current runtime.
class Time {
  public:
    // Game time in seconds since the runtime started.
    static float Now();
    // Duration of the current frame in seconds.
    static float DeltaTime();
    static Clock::UtcTime UtcNow();
};

}  // namespace frogjump::platform
