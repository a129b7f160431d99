#pragma once

namespace frogjump::scenes {

// Registers everything the game loads by name or path: the UI templates, the version stamp,
// the start-up scene, "Main", "Game" and the developer scene. Call once at start-up, before the
// first scene loads.
void RegisterAllScenes();

}  // namespace frogjump::scenes
