// CPU that the game's window costs on an idle "Main" screen: a signed-in player (the developer
// sign-in, on the in-memory backend) looking at the countdown, which changes once a second,
// drawn by whatever OpenGL the display offers (Mesa's software renderer under Xvfb: run it
// through tests/platform/desktop/with-xvfb). Each iteration runs the
// window's own frame loop for one second of wall time and reports the process CPU time spent
// in it as a share of one core, the software renderer's threads included, and the frames drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/desktop/DesktopFrontend.h"
#include "platform/hosted/App.h"
#include "platform/hosted/memory/InMemoryBackend.h"
#include "platform/hosted/memory/InMemoryStore.h"
#include "scenes/AllScenes.h"
#include "screens/SignInUI.h"
#include "uikit/MessageBox.h"

namespace {

using namespace frogjump;
using namespace frogjump::platform;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void IdleMain(benchmark::State& state) {
    Runtime runtime;
    DesktopFrontend frontend;
    frontend.Open();  // the game's own options: vertical sync asked for, may be missing
    auto store = std::make_shared<InMemoryStore>();
    store->Set("/version", "release v25010101");
    store->Set("/totalSeconds", std::int64_t{6'000'000'000});
    Value::Map news;
    news["shouldDisplay"] = false;
    news["caption"] = "";
    news["text"] = "";
    store->Set("/news", news);
    App::SetDefaultInstance(App(std::make_shared<InMemoryBackend>(store)));
    scenes::RegisterAllScenes();
    SceneManager::LoadScene("Main");
    for (int frame = 0; frame < 3; ++frame) {  // loaded and started
        frontend.RunFrame(runtime, DesktopFrontend::SCREENSHOT_FRAME_SECONDS);
    }
    GameObject::Find("SignInPanel")->GetComponent<screens::SignInUI>()->DebugSignIn();
    // Settle: every message answered, the countdown eased in, the caches filled.
    for (int frame = 0; frame < 120; ++frame) {
        if (GameObject* dialog = GameObject::Find("MessageBox")) {
            dialog->GetComponent<uikit::MessageBox>()->OnOkClicked();
        }
        frontend.RunFrame(runtime, DesktopFrontend::SCREENSHOT_FRAME_SECONDS);
    }
    double cpu = 0;
    double wall = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        std::uint64_t framesBefore = frontend.FramesDrawn();
        double cpuBefore = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        auto end = start + std::chrono::seconds(1);
        frontend.Run(runtime, [&] { return std::chrono::steady_clock::now() >= end; });
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuBefore;
        frames += frontend.FramesDrawn() - framesBefore;
    }
    state.counters["cpu_percent_of_one_core"] = 100 * cpu / wall;
    state.counters["frames_drawn_per_second"] = static_cast<double>(frames) / wall;
    App::ClearDefaultInstance();
}

BENCHMARK(IdleMain)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
