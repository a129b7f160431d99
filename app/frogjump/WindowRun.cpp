#include "app/frogjump/WindowRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "app/frogjump/OnlineClient.h"
#include "platform/adservice/HouseAdService.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/desktop/DesktopAccountPicker.h"
#include "platform/frontend/desktop/DesktopAdScreen.h"
#include "platform/frontend/desktop/DesktopFrontend.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"
#include "scenes/AllScenes.h"
#include "scenes/StartupScene.h"

namespace frogjump::app {

using namespace platform;

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

namespace {

// Runs xdg-open on the link and answers whether a handler took it. The link is one argument of
// xdg-open, never shell text.
bool RunXdgOpen(const std::string& url) {
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        Log::Error("Cannot open " + url + ": xdg-open is not available");
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Log::Warning("Nothing on this desktop opens " + url);
        return false;
    }
    return true;
}

// Hands a link to the desktop's handler, and the fallback when nothing takes the link (a store
// app's scheme on a computer). xdg-open may wait for the browser, so it waits off the main
// thread.
void OpenWithDesktop(const std::string& url, const std::string& fallbackUrl) {
    std::thread([url, fallbackUrl] {
        if (!RunXdgOpen(url) && !fallbackUrl.empty()) {
            RunXdgOpen(fallbackUrl);
        }
    }).detach();
}

}  // namespace

int PlayInWindow(const WindowRunOptions& options) {
    Runtime runtime;
    DesktopFrontend frontend;
    WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    frontend.Open(windowOptions);
    OnlineClient client(options.serverUrl,
                        std::make_shared<DesktopAccountPicker>(frontend, runtime), options.caFile);
    scenes::RegisterAllScenes();
    Application::SetUrlOpener(OpenWithDesktop);
    auto adScreen = std::make_shared<DesktopAdScreen>(frontend.Ads());
    HouseAdService::RunSharedInRealTime();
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
