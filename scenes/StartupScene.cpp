/*
 * Lays out a splash screen over the start-up work: the canvas shows a full-size background and a
 * title, while a separate object carries the Initialization component that runs the sequence and
 * loads the next scene.
 */
#include "scenes/StartupScene.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "scenes/AudioObjects.h"
#include "scenes/CanvasRoot.h"
#include "scenes/UiWidgets.h"
#include "screens/Initialization.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

void BuildStartupScene(Scene& scene) {
    GameObject& canvas = AddCanvas(scene);
    AddPanel(canvas, "Background", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, Color{0.55f, 0.8f, 0.95f, 1});
    AddText(canvas, "Splash", Centered({0, 200}, {900, 200}), "frogjump", 120);
    AddAudioSingletons(scene);
    scene.CreateObject("Initialization").AddComponent<screens::Initialization>();
}

}  // namespace

void RegisterStartupScene() {
    SceneManager::Register(STARTUP_SCENE, &BuildStartupScene);
}

}  // namespace frogjump::scenes
