#pragma once

namespace frogjump::scenes {

// The build's first scene: it prepares the ads, checks the backend and hands over to "Main".
inline constexpr const char* STARTUP_SCENE = "Startup";

void RegisterStartupScene();

}  // namespace frogjump::scenes
