#include "app/frogjump/WindowRun.h"

#include <cstdlib>

#include "app/frogjump/OnlineClient.h"
#include "platform/adservice/HouseAdService.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/desktop/DesktopAccountPicker.h"
#include "platform/frontend/desktop/DesktopAdScreen.h"
#include "platform/frontend/desktop/DesktopFrontend.h"
#include "scenes/AllScenes.h"
#include "scenes/StartupScene.h"

namespace frogjump::app {

using namespace platform;

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int PlayInWindow(const WindowRunOptions& options) {
    Runtime runtime;
    DesktopFrontend frontend;
    frontend.Open();
    OnlineClient client(options.serverUrl,
                        std::make_shared<DesktopAccountPicker>(frontend, runtime));
    scenes::RegisterAllScenes();
    auto adScreen = std::make_shared<DesktopAdScreen>(frontend);
    HouseAdService& ads = HouseAdService::Shared();
    ads.SetScreen(adScreen);
    SceneManager::LoadScene(options.scene.value_or(scenes::STARTUP_SCENE));

    if (options.screenshotPath) {
        frontend.RenderFramesToPng(runtime, options.frames, *options.screenshotPath);
    } else {
        do {
            adScreen->ShowPendingBanner();
        } while (frontend.RunFrame(runtime));
    }
    ads.SetScreen(nullptr);
    ads.Shutdown();
    return 0;
}

}  // namespace frogjump::app
