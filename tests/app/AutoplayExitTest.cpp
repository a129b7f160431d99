#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace frogjump::app::testing {
namespace {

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
        std::string command = std::string(FROGJUMP_GAME_BINARY) +
                              " --headless --autoplay --seed 9 " + row.arguments + " 2>&1";
        FILE* bot = popen(command.c_str(), "r");
        ASSERT_NE(bot, nullptr);
        std::string output;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, bot)) > 0;) {
            output.append(buffer, got);
        }
        int status = pclose(bot);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << row.arguments << ": " << status << "\n"
            << output;
        EXPECT_NE(output.find(row.ending), std::string::npos) << row.arguments << "\n" << output;
    }
}

}  // namespace
}  // namespace frogjump::app::testing
