#pragma once

namespace frogjump::platform {

// The share of the screen's resolution the 3D view is drawn at: lowered while drawn frames come
// too slowly and raised again, a step at a time, once they come fast enough for a while. A
// raise that proves too slow makes the next one wait twice as long, so that the scale settles
// instead of swinging. A frame's time is the real time from one drawn frame to the next frame.
class RenderScale {
  public:
    static constexpr float LOWEST = 0.5f;
    // Frames are measured in groups of this many, or fewer when they take this long, so that
    // slow frames are answered soon; each group may change the scale once.
    static constexpr int GROUP_FRAMES = 20;
    static constexpr double GROUP_SECONDS = 0.5;
    // Too slow: fewer than 50 frames a second. Fast enough to try more pixels: 55 and more.
    static constexpr double SLOW_FRAME_SECONDS = 1.0 / 50;
    static constexpr double FAST_FRAME_SECONDS = 1.0 / 55;
    // Longer frames are stalls (a hidden page, a busy computer) that say nothing about the
    // cost of drawing, and are left out.
    static constexpr double STALL_SECONDS = 1;

    float Value() const { return _scale; }
    void FrameDrawn(double seconds);

  private:
    void Lower(double meanSeconds);
    void Raise();

    float _scale = 1;
    int _frames = 0;
    double _seconds = 0;
    // Fast groups in a row, and how many it takes to raise the scale.
    int _fastGroups = 0;
    int _fastGroupsToRaise = 3;
    bool _justRaised = false;
};

}  // namespace frogjump::platform
