#pragma once

namespace frogjump::scenes {

inline constexpr const char* GAME_SCENE = "Game";
// The stage templates the course is built from.
inline constexpr const char* SMALL_STAGE_PATH = "Prefab/Stage/Small";
inline constexpr const char* LARGE_STAGE_PATH = "Prefab/Stage/Large";

// Registers the "Game" scene with its stage templates and atlas: the first stage, the frog, the
// fall volume that follows it, the camera, the birds, the score label and the inactive result
// panel.
void RegisterGameScene();

}  // namespace frogjump::scenes
