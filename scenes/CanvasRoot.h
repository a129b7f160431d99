#pragma once

#include <string>

namespace frogjump::platform {
class GameObject;
class Scene;
}  // namespace frogjump::platform

namespace frogjump::scenes {

// Layouts are authored for a portrait phone screen of this many canvas units; the front end
// sets the canvas scale factor so that this fits the window.
constexpr float CANVAS_WIDTH = 1080;
constexpr float CANVAS_HEIGHT = 1920;

// How the canvases lie on each other: a screen's backdrop at the bottom, the shared counter
// over it, and the scene's "Canvas" (controls, sheets, the result panel, dialogs and the
// loading indicator) on top. The front end draws ads over all of them.
constexpr int BACKDROP_SORTING_ORDER = -20;
constexpr int COUNTER_SORTING_ORDER = -10;
constexpr int SCENE_SORTING_ORDER = 0;

// The UI root of a scene, named "Canvas": dialogs and the loading indicator attach under it.
platform::GameObject& AddCanvas(platform::Scene& scene);
// A UI root named `name` over the whole screen, drawn as `sortingOrder` says.
platform::GameObject& AddCanvasRoot(platform::Scene& scene, std::string name, int sortingOrder);

}  // namespace frogjump::scenes
