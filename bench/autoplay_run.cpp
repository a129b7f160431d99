// A bot run of 1,000 landings on the real "Game" scene, headless: simulated frames per CPU
// second, the cost of a frame with 10 and with 1,000 stages on the course, the memory each
// spawned stage keeps, and the bot's landing rate.
#include <fmt/format.h>
#include <malloc.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <cstdint>

#include "app/frogjump/AutoplayBot.h"
#include "commandline/ParseArguments.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "scenes/GameScene.h"

namespace {

using namespace frogjump;

constexpr int LANDINGS = 1000;
// Frame costs are averaged over the frames between these landings.
constexpr int EARLY_FROM = 10;
constexpr int EARLY_TO = 30;
constexpr int LATE_FROM = LANDINGS - 20;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Bytes the allocator has handed out and not had back (Bullet allocates with malloc).
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

struct Mark {
    uint64_t frames = 0;
    double cpu = 0;
    size_t heap = 0;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{fmt::format(
        "bench_autoplay_run: a bot run of {} landings on the \"Game\" scene, headless: "
        "frames per CPU second, a frame's cost early and late, the memory per stage and the "
        "landing rate",
        LANDINGS)};
    if (auto status = commandline::ParseArguments(app, argc, argv)) {
        return *status;
    }
    // Only warnings and errors: the game's information lines would dominate the cost.
    platform::Log::SetSink([](const platform::LogLine& line) {
        if (line.level != platform::LogLevel::Information) {
            fmt::print(stderr, "{}\n", line.text);
        }
    });
    platform::Runtime runtime;
    platform::HeadlessDriver driver(runtime);
    platform::Random::InitState(1);
    scenes::RegisterGameScene();
    app::AutoplayBot bot(driver);

    Mark start{runtime.FrameCount(), ThreadCpuSeconds(), HeapInUse()};
    Mark early;
    Mark earlyEnd;
    Mark late;
    app::RunResult result =
        bot.PlayRun(app::RunPlan{std::nullopt, LANDINGS}, [&](const app::Landing& landing) {
            Mark now{runtime.FrameCount(), ThreadCpuSeconds(), HeapInUse()};
            if (landing.number == EARLY_FROM) {
                early = now;
            } else if (landing.number == EARLY_TO) {
                earlyEnd = now;
            } else if (landing.number == LATE_FROM) {
                late = now;
            }
        });
    Mark end{runtime.FrameCount(), ThreadCpuSeconds(), HeapInUse()};

    auto frameCost = [](const Mark& from, const Mark& to) {
        return (to.cpu - from.cpu) / static_cast<double>(to.frames - from.frames) * 1e6;
    };
    double earlyCost = frameCost(early, earlyEnd);
    double lateCost = frameCost(late, end);
    // Stages on the course: the first, one per landing and the next one.
    fmt::print("landings {} in {} jumps: landing rate {:.1f} %{}\n", result.landings, result.jumps,
               100.0 * result.landings / result.jumps, result.fell ? " (fell)" : "");
    fmt::print("frames {} in {:.2f} CPU s: {:.0f} simulated frames per CPU second\n",
               end.frames - start.frames, end.cpu - start.cpu,
               static_cast<double>(end.frames - start.frames) / (end.cpu - start.cpu));
    fmt::print("frame cost: {:.1f} us with ~{} stages, {:.1f} us with ~{} stages, ratio {:.2f}\n",
               earlyCost, EARLY_FROM + 2, lateCost, LANDINGS + 2, lateCost / earlyCost);
    fmt::print("memory per spawned stage: {:.0f} bytes\n",
               static_cast<double>(end.heap - early.heap) / (result.landings - EARLY_FROM));
    return result.landings == LANDINGS ? 0 : 1;
}
