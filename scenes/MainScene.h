#pragma once

namespace frogjump::scenes {

inline constexpr const char* MAIN_SCENE = "Main";

// Registers "Main" (and the leaderboard row template it uses): the sign-in panel, the play,
// leaderboard, card and channel buttons, the leaderboard and card panels, the version label,
// the mute toggle and, on its first load, the shared counter display.
void RegisterMainScene();

}  // namespace frogjump::scenes
