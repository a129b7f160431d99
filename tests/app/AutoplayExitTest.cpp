#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/ProgramRun.h"

namespace frogjump::app::testing {
namespace {

// The game with `arguments`, both its streams kept.
frogjump::testing::ProgramRun RunGame(const std::string& arguments) {
    return frogjump::testing::RunProgram(std::string(FROGJUMP_GAME_BINARY) + " " + arguments +
                                         " 2>&1");
}

struct BotCase {
    const char* arguments;
    const char* ending;  // how the run's report says it ended
};

// The headless bot as a player starts it: a run that ends as it was planned ends the program
// well, and the report says how it ended.
TEST(AutoplayExitTest, AnEveningPlayedAsPlannedEndsWell) {
    for (const BotCase& row :
         {BotCase{"--max-landings 2", "ended: stopped at the landing limit after 2 landings"},
          BotCase{"--max-landings 3", "ended: stopped at the landing limit after 3 landings"},
          BotCase{"--max-landings 9 --miss-after 2", "ended: fell after 2 landings"}}) {
        frogjump::testing::ProgramRun run =
            RunGame(std::string("--headless --autoplay --seed 9 ") + row.arguments);
        EXPECT_EQ(run.status, 0) << row.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(row.ending), std::string::npos) << row.arguments << "\n"
                                                                  << run.output;
    }
}

// A command line the game cannot take ends it with 2, as a usage error does in every program,
// naming the option at fault; --help prints and ends well without playing.
TEST(AutoplayExitTest, UsageErrorsExitTwoAndHelpExitsWell) {
    struct Case {
        const char* arguments;
        int status;
        const char* shown;
    };
    for (const Case& row : {
             Case{"--headless --autoplay --bogus", 2,
                  "The following argument was not expected: --bogus"},
             Case{"--headless --autoplay --runs 0", 2, "--runs: wants a number of at least 1"},
             Case{"--headless --autoplay --seed many", 2, "--seed"},
             Case{"--headless --autoplay --max-landings", 2, "--max-landings"},
             Case{"--headless", 2, "add --autoplay or --server"},
             Case{"--headless --autoplay --help", 0, "--miss-after"},
         }) {
        frogjump::testing::ProgramRun run = RunGame(row.arguments);
        EXPECT_EQ(run.status, row.status) << row.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(row.shown), std::string::npos) << row.arguments << "\n"
                                                                 << run.output;
        EXPECT_EQ(run.output.find("run 1 ended"), std::string::npos) << row.arguments;
    }
}

}  // namespace
}  // namespace frogjump::app::testing
