/*
 * Gathers the registration of the templates, the version asset and the four scenes into one
 * function, so that start-up needs a single call.
 */
#include "scenes/AllScenes.h"

#include "scenes/DevToolsScene.h"
#include "scenes/GameScene.h"
#include "scenes/MainScene.h"
#include "scenes/StartupScene.h"
#include "scenes/UiTemplates.h"
#include "scenes/VersionAsset.h"

namespace frogjump::scenes {

void RegisterAllScenes() {
    RegisterUiTemplates();
    RegisterVersionAsset();
    RegisterStartupScene();
    RegisterMainScene();
    RegisterGameScene();
    RegisterDevToolsScene();
}

}  // namespace frogjump::scenes
