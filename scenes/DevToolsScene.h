#pragma once

namespace frogjump::scenes {

// The developer scene, reachable with `frogjump --scene DevTools`: the backend functions, the
// message box queue, the easing number and the shared counter display, exercised by hand.
inline constexpr const char* DEV_TOOLS_SCENE = "DevTools";

void RegisterDevToolsScene();

}  // namespace frogjump::scenes
