// The game in a browser page. The page's address is the server's: the game plays against the
// frogjump-server that served it. The frame loop runs on the browser's animation frames, so
// main only sets everything up and returns.
#include <emscripten/emscripten.h>
#include <fmt/format.h>

#include <filesystem>
#include <memory>

#include "app/frogjump/OnlineClient.h"
#include "platform/adservice/HouseAdService.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/desktop/DesktopAdScreen.h"
#include "platform/frontend/web/LocalStorageMirror.h"
#include "platform/frontend/web/WebAccountPicker.h"
#include "platform/frontend/web/WebFrontend.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"
#include "scenes/AllScenes.h"
#include "scenes/StartupScene.h"
#include "screens/OnlineSettings.h"

extern "C" {
// WebPage.js
void frogjump_page_open_link(const char* url);
char* frogjump_page_origin();
// The page's ?seed=N, as the native --seed: the same stages and ads every time. -1 when none.
double frogjump_page_seed();
void frogjump_page_failed();
}

namespace {

using namespace frogjump;
using namespace frogjump::platform;

// Lives as long as the page.
struct WebGame {
    Runtime runtime;
    WebFrontend frontend;
    LocalStorageMirror preferences{Preferences::DefaultFile(), "frogjump.preferences"};
    std::unique_ptr<app::OnlineClient> client;
    std::shared_ptr<DesktopAdScreen> adScreen;
    double lastMilliseconds = 0;
    bool drewFirstFrame = false;
};

std::string PageOrigin() {
    char* origin = frogjump_page_origin();
    std::string text = origin;
    free(origin);
    return text;
}

void RunFrame(void* argument) {
    auto& game = *static_cast<WebGame*>(argument);
    double now = emscripten_get_now();
    double elapsed = game.lastMilliseconds > 0 ? now - game.lastMilliseconds : 0;
    game.lastMilliseconds = now;
    game.adScreen->ShowPendingBanner();
    game.frontend.RunFrame(game.runtime, elapsed / 1000.0);
    game.preferences.Update();
    // For the page's tests: a frame that would look like the last is not drawn again, and the
    // 3D view's resolution follows the frame rate.
    EM_ASM(
        {
            Module['framesDrawn'] = $0;
            Module['sceneScale'] = $1;
        },
        static_cast<double>(game.frontend.FramesDrawn()), game.frontend.SceneScale());
    if (!game.drewFirstFrame) {
        game.drewFirstFrame = true;
        // For the page and its tests: when the player first saw the game.
        EM_ASM({ Module['firstFrameMilliseconds'] = performance.now(); });
    }
}

}  // namespace

int main() {
    auto* game = new WebGame();
    try {
        game->preferences.Restore();
        if (double seed = frogjump_page_seed(); seed >= 0) {
            Random::InitState(static_cast<std::uint32_t>(seed));
        }
        auto& settings = screens::OnlineSettings::Shared();
        settings = screens::OnlineSettings::Load(std::filesystem::path(FROGJUMP_ASSETS_DIR) /
                                                 "online.json");
        settings.backendUrl = PageOrigin();
        game->frontend.Open();
        game->client = std::make_unique<app::OnlineClient>(
            settings.backendUrl, std::make_shared<WebAccountPicker>(game->frontend));
        scenes::RegisterAllScenes();
        // A page cannot tell whether anything handles a link (a store app's scheme), so it
        // opens the fallback, a web address, when there is one.
        Application::SetUrlOpener([](const std::string& url, const std::string& fallbackUrl) {
            frogjump_page_open_link(fallbackUrl.empty() ? url.c_str() : fallbackUrl.c_str());
        });
        game->adScreen = std::make_shared<DesktopAdScreen>(game->frontend.Ads());
        HouseAdService::Shared().SetScreen(game->adScreen);
        SceneManager::LoadScene(scenes::STARTUP_SCENE);
    } catch (const std::exception& error) {
        Log::Error(fmt::format("The game cannot start: {}", error.what()));
        frogjump_page_failed();
        return 1;
    }
    emscripten_set_main_loop_arg(RunFrame, game, 0, false);
    return 0;
}
