#pragma once

namespace frogjump::platform {
class GameObject;
class Scene;
}  // namespace frogjump::platform

namespace frogjump::scenes {

// Layouts are authored for a portrait phone screen of this many canvas units; the front end
// sets the canvas scale factor so that this fits the window.
constexpr float CANVAS_WIDTH = 1080;
constexpr float CANVAS_HEIGHT = 1920;

// The UI root of a scene, named "Canvas": dialogs and the loading indicator attach under it.
platform::GameObject& AddCanvas(platform::Scene& scene);

}  // namespace frogjump::scenes
