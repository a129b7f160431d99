#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fixtures/ProgramRun.h"

namespace frogjump::app::testing {
namespace {

namespace fs = std::filesystem;

using frogjump::testing::ProgramRun;

// `command` run to its end, with what it writes to standard error as well.
ProgramRun RunCommand(const std::string& command) {
    return frogjump::testing::RunProgram(command + " 2>&1");
}

// The build installed once into a prefix of its own, as an operator or a packager installs it.
class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string folder = (fs::temp_directory_path() / "frogjump-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        _prefix = new fs::path(folder);
        ProgramRun install = RunCommand(std::string(FROGJUMP_CMAKE) +
                                        " --install " FROGJUMP_BUILD_DIR " --prefix " + folder);
        ASSERT_EQ(install.status, 0) << install.output;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*_prefix);
        delete _prefix;
    }

    // An installed program, run with a data folder of the test's own for the preferences.
    static ProgramRun Installed(const std::string& arguments) {
        return RunCommand("FROGJUMP_DATA_DIR=" + (*_prefix / "player").string() + " " +
                          (*_prefix / "bin").string() + "/" + arguments);
    }

    static fs::path* _prefix;
};

fs::path* InstallTest::_prefix = nullptr;

TEST_F(InstallTest, PutsEachPartInItsUsualPlace) {
    for (const char* file :
         {"bin/frogjump", "bin/frogjump-server", "share/frogjump/assets/online.json",
          "share/frogjump/assets/ads.json", "lib/systemd/system/frogjump-server.service",
          "share/doc/frogjump/operating.md", "share/doc/frogjump/README.md"}) {
        EXPECT_TRUE(fs::is_regular_file(*_prefix / file)) << file;
    }
}

TEST_F(InstallTest, InstalledProgramsSayTheirVersionAndHow) {
    const std::pair<const char*, std::string> cases[] = {
        {"frogjump --version", std::string("frogjump ") + FROGJUMP_TEST_VERSION_STAMP + "\n"},
        {"frogjump-server --version",
         std::string("frogjump-server ") + FROGJUMP_TEST_VERSION_STAMP + "\n"},
        {"frogjump --help", "--server"},
        {"frogjump-server --help", "usage: frogjump-server"},
    };
    for (const auto& [arguments, said] : cases) {
        ProgramRun run = Installed(arguments);
        EXPECT_EQ(run.status, 0) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(said), std::string::npos) << arguments << "\n" << run.output;
    }
}

// The installed game reads the settings under its prefix, wherever the source tree is, and a
// player's game keeps the server chosen once.
TEST_F(InstallTest, InstalledGameReadsItsSettingsThereAndKeepsAChosenServer) {
    std::ofstream(*_prefix / "share/frogjump/assets/online.json")
        << R"({"backendUrl": "https://configured.example"})";
    EXPECT_NE(Installed("frogjump --help").output.find("(now https://configured.example)"),
              std::string::npos);

    fs::path shot = *_prefix / "shot.png";
    ProgramRun chosen = Installed(
        "frogjump --server https://community.example --frames 1 --screenshot " + shot.string());
    ASSERT_EQ(chosen.status, 0) << chosen.output;
    ProgramRun later = Installed("frogjump --help");
    EXPECT_NE(later.output.find("(now https://community.example)"), std::string::npos)
        << later.output;
}

}  // namespace
}  // namespace frogjump::app::testing
