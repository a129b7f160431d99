#pragma once

namespace frogjump::platform {
class Scene;
}

namespace frogjump::scenes {

// The object that carries the shared counter display; it survives scene loads.
inline constexpr const char* COUNTER_DISPLAY = "TotalSecondsUI";

// Adds the shared counter display (a UI root of its own, since it outlives the scene's
// "Canvas"), unless one made by an earlier load already survives.
void AddCounterDisplayOnce(platform::Scene& scene);

}  // namespace frogjump::scenes
