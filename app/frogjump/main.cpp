#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>

#include "ads/GoogleMobileAdsManager.h"
#include "app/frogjump/AutoplayBot.h"
#include "app/frogjump/OnlineClient.h"
#include "app/frogjump/ScriptedPlayer.h"
#include "app/frogjump/WindowRun.h"
#include "commandline/ParseArguments.h"
#include "commandline/WholeNumberAtLeast.h"
#include "platform/adservice/HouseAdService.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/identity/AccountPicker.h"
#include "platform/services/AssetsFolder.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"
#include "scenes/AllScenes.h"
#include "scenes/GameScene.h"
#include "screens/OnlineSettings.h"

namespace {

using namespace frogjump;

// The game's own diagnostics are many short lines per jump; a bot evening shows only its own
// report unless asked for them.
void QuietInformation() {
    // Warnings and errors still reach stderr, apart from the report, which is printed to stdout.
    platform::Log::SetSink([](const platform::LogLine& line) {
        if (line.level != platform::LogLevel::Information) {
            fmt::print(stderr, "{}\n", line.text);
        }
    });
}

// As the start-up scene will: the ads are initialised and requested before play.
void StartAds() {
    // PlayEvening needs this because it registers only the game scene, so no start-up scene runs
    // to do it.
    auto& ads = ads::GoogleMobileAdsManager::instance();
    ads.Initialize();
    ads.RequestBanner();
    ads.RequestInterstitial();
    ads.RequestRewardBasedVideo();
}

// The exit status of an offline bot evening: why it ended. 2 is a usage error, as everywhere
// (commandline::USAGE_ERROR).
constexpr int BOT_PLAYED = 0;  // every run fell where planned or reached the landing limit
constexpr int BOT_STUCK = 3;   // the frog of a run neither landed nor fell within a jump's time
constexpr int BOT_SCORED_AFTER_FALL = 4;  // a run went on scoring after its fall
constexpr const char* BOT_EXIT_STATUSES =
    "Exit status of --autoplay without --server: 0 every run ended as planned (a fall after "
    "--miss-after, or --max-landings reached), 2 bad usage, 3 a run got stuck, 4 a run scored "
    "after its fall.";

// The status a run gives the evening, with the reason on the error stream; the first fault
// counts.
int StatusOfRun(int run, const app::RunResult& result, int status) {
    if (status != BOT_PLAYED) {
        return status;
    }
    if (result.stuck) {
        fmt::print(stderr, "frogjump bot: exit {}: run {} got stuck after {} landings\n", BOT_STUCK,
                   run, result.landings);
        return BOT_STUCK;
    }
    if (result.scoredAfterFall) {
        fmt::print(stderr, "frogjump bot: exit {}: run {} scored after its fall\n",
                   BOT_SCORED_AFTER_FALL, run);
        return BOT_SCORED_AFTER_FALL;
    }
    return BOT_PLAYED;
}

int PlayEvening(int runs, const app::RunPlan& plan) {
    platform::Runtime runtime;
    platform::HeadlessDriver driver(runtime);
    scenes::RegisterGameScene();
    StartAds();
    app::AutoplayBot bot(driver);
    int status = BOT_PLAYED;
    for (int run = 1; run <= runs; ++run) {
        app::RunResult result = bot.PlayRun(plan, [&](const app::Landing& landing) {
            fmt::print(
                "run {} landing {}: charge {:.3f} s, stage at ({:.2f}, {:.2f}), {:.2f} off "
                "centre\n",
                run, landing.number, landing.charge, landing.stage.x, landing.stage.z,
                landing.offCentre);
        });
        const char* end = result.fell    ? "fell"
                          : result.stuck ? "got stuck"
                                         : "stopped at the landing limit";
        fmt::print("run {} ended: {} after {} landings in {} jumps, score {} s\n", run, end,
                   result.landings, result.jumps, result.score);
        if (result.scoredAfterFall) {
            fmt::print("run {} scored after its fall\n", run);
        }
        status = StatusOfRun(run, result, status);
    }
    platform::HouseAdService::Shared().Shutdown();
    return status;
}

// Each scripted account is a device of its own: its remembered sign-in lives in a folder of
// preferences named after it, so that a silent sign-in finds that account and no other.
void OpenAccountPreferences(const std::string& account) {
    // With a default file of dir/prefs, the account's file becomes dir/accounts/folder/prefs. When
    // there is no default file, the preferences are left as they are.
    std::filesystem::path defaultFile = platform::Preferences::DefaultFile();
    if (!defaultFile.empty()) {
        platform::Preferences::Open(defaultFile.parent_path() / "accounts" /
                                    app::OnlineClient::AccountFolderName(account) /
                                    defaultFile.filename());
    }
}

// The real scenes from start-up against the server, played by the scripted player.
int PlayOnlineEvening(const std::string& account, const std::string& caFile, int runs,
                      bool contribute, const app::RunPlan& plan) {
    platform::Runtime runtime;
    platform::HeadlessDriver driver(runtime);
    // The address comes from the shared settings, so LoadOnlineSettings must have run before this
    // function is called.
    app::OnlineClient client(screens::OnlineSettings::Shared().backendUrl,
                             std::make_shared<platform::HeadlessAccountPicker>(account), caFile);
    // This has to come before the player starts, because the sign-in it triggers looks for the
    // remembered account in these preferences.
    OpenAccountPreferences(account);
    scenes::RegisterAllScenes();
    bool played = false;
    {
        // The inner block ends the player's life before the ad service is shut down, while the
        // driver and the client it plays through still exist.
        app::ScriptedPlayer player(driver, contribute,
                                   [](const std::string& line) { fmt::print("{}\n", line); });
        played = player.PlayEvening(runs, plan);
    }
    platform::HouseAdService::Shared().Shutdown();
    return played ? 0 : 1;
}

// The shipped settings, with the server named on the command line, if any, in place of the
// configured one.
const screens::OnlineSettings& LoadOnlineSettings(const std::optional<std::string>& server) {
    auto& settings = screens::OnlineSettings::Shared();
    settings = screens::OnlineSettings::Load(platform::AssetsFolder() / "online.json");
    settings.backendUrl = server.value_or(settings.backendUrl);
    return settings;
}

// The settings of a player's game, which keeps the server they chose (a scripted evening
// names its own every time).
const screens::OnlineSettings& LoadPlayersSettings(const std::optional<std::string>& server) {
    LoadOnlineSettings(std::nullopt);
    auto& settings = screens::OnlineSettings::Shared();
    settings.ChooseServer(server);
    return settings;
}

// The server a game in a window would play against, for --help.
std::string ServerForHelp() {
    try {
        return LoadPlayersSettings(std::nullopt).backendUrl;
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App options{"frogjump: hold to charge, release to jump"};
    options.set_version_flag("--version", std::string("frogjump ") + FROGJUMP_VERSION_STAMP);
    bool headless = false;
    bool autoplay = false;
    bool verbose = false;
    int runs = 1;
    std::optional<uint32_t> seed;
    app::RunPlan plan;
    options.add_flag("--headless", headless, "run without a window (bots, tests, CI)");
    options.add_flag("--autoplay", autoplay, "let the built-in bot play");
    options.add_option("--runs", runs, "runs to play")->check(commandline::WholeNumberAtLeast(1));
    options.add_option("--seed", seed, "seed of the game's random numbers (stages, ads)");
    options.add_option("--miss-after", plan.missAfter, "aim short after this many landings")
        ->check(commandline::WholeNumberAtLeast(0));
    options.add_option("--max-landings", plan.maxLandings, "landings after which a run stops")
        ->capture_default_str()
        ->check(commandline::WholeNumberAtLeast(1));
    std::optional<std::string> server;
    std::string account;
    bool contribute = false;
    // The server in use is looked up for --help only: the preferences stay unread otherwise.
    bool help = std::any_of(argv + 1, argv + argc, [](std::string_view argument) {
        return argument == "--help" || argument == "-h";
    });
    options.add_option(
        "--server", server,
        std::string("the frogjump-server to play against, kept for the next games in a window") +
            (help ? " (now " + ServerForHelp() + ")" : ""));
    std::string caFile;
    options
        .add_option("--ca-file", caFile,
                    "trust the server's certificate if this PEM file's authorities vouch for "
                    "it (default: the system's)")
        ->check(CLI::ExistingFile);
    options.add_option("--account", account, "the account the scripted player signs in with");
    options.add_flag("--contribute", contribute, "contribute at each result instead of going back");
    options.add_flag("--verbose", verbose, "show the game's information log");
    app::WindowRunOptions window;
    options.add_option("--screenshot", window.screenshotPath,
                       "render --frames frames in a window, write this PNG and stop");
    options.add_option("--frames", window.frames, "frames before the screenshot")
        ->capture_default_str()
        ->check(commandline::WholeNumberAtLeast(1));
    options.add_option("--scene", window.scene, "the scene to begin with (default: start-up)");
    options.add_option("--width", window.width, "the window's width in points")
        ->capture_default_str()
        ->check(CLI::Range(200, 8192));
    options.add_option("--height", window.height, "the window's height in points")
        ->capture_default_str()
        ->check(CLI::Range(200, 8192));
    // The last of a repeated option counts, so that ./run's defaults can be overridden.
    for (CLI::Option* option : options.get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    options.footer(BOT_EXIT_STATUSES);
    if (auto status = commandline::ParseArguments(options, argc, argv)) {
        return *status;
    }

    if (!headless) {
        if (!app::HasDisplay()) {
            platform::Log::Error("There is no display for a window: run with --headless");
            return commandline::USAGE_ERROR;
        }
        try {
            window.serverUrl = LoadPlayersSettings(server).backendUrl;
            window.caFile = caFile;
            return app::PlayInWindow(window);
        } catch (const std::exception& error) {
            platform::Log::Error(error.what());
            return 1;
        }
    }
    if (!autoplay && !server) {
        platform::Log::Error("Nobody would play a headless game: add --autoplay or --server");
        return commandline::USAGE_ERROR;
    }
    if (server && account.empty()) {
        platform::Log::Error("An online evening needs the account to sign in with: --account");
        return commandline::USAGE_ERROR;
    }
    if (!verbose) {
        QuietInformation();
    }
    uint32_t used = seed.value_or(std::random_device{}());
    platform::Random::InitState(used);
    if (!server) {
        fmt::print("frogjump bot: {} run(s), seed {}\n", runs, used);
        return PlayEvening(runs, plan);
    }
    try {
        const auto& settings = LoadOnlineSettings(server);
        // A result screen comes only after a fall: online runs miss on purpose in the end.
        plan.missAfter = plan.missAfter.value_or(3);
        fmt::print("frogjump: {} plays {} run(s) against {}, seed {}\n", account, runs,
                   settings.backendUrl, used);
        return PlayOnlineEvening(account, caFile, runs, contribute, plan);
    } catch (const std::exception& error) {
        platform::Log::Error(error.what());
        return commandline::USAGE_ERROR;
    }
}
