#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "app/frogjump/DemoScene.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/services/Log.h"

int main(int argc, char** argv) {
    using namespace frogjump;

    CLI::App options{"frogjump: hold to charge, release to jump"};
    bool headless = false;
    float seconds = 10;
    options.add_flag("--headless", headless, "run without a window (the only front end so far)");
    options.add_option("--seconds", seconds, "simulated seconds to run")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(options, argc, argv);

    if (!headless) {
        platform::Log::Error("Only the headless front end exists so far: run with --headless");
        return 2;
    }
    platform::Runtime runtime;
    platform::HeadlessDriver driver(runtime);
    app::RegisterDemoScene();
    platform::SceneManager::LoadScene("Demo");
    driver.StepSeconds(seconds);
    platform::Log::Info(
        fmt::format("ran {} frames, {:.1f} simulated seconds", runtime.FrameCount(), seconds));
    return 0;
}
