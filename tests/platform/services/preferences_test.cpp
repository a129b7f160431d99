/*
 * Exercises the process-wide Preferences store through files in a temporary folder. Most tests set
 * values and call Open on the same file again, which discards what is in memory and shows what
 * reached the disk. Others plant file contents first and check what is read, logged and preserved.
 * The last test covers how the default path follows environment variables, which ScopedEnvironment
 * sets and restores.
 */
#include "platform/services/Preferences.h"

#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/services/Log.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::platform::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& file, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is on file before the
    // caller opens it again.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to make comparisons
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

class PreferencesTest : public ::testing::Test {
  protected:
    // The framework builds a new fixture for each test, so each starts with a store opened in its
    // own fresh folder.
    TemporaryPreferences preferences;
};

TEST_F(PreferencesTest, EachKindRoundTripsAndSurvivesReopeningTheFile) {
    Preferences::SetFloat("musicVolume", 0.3f);
    Preferences::SetInt("best", -12);
    Preferences::SetString("name", "青蛙 frog");

    // The store belongs to the process, so a restarted game is a fresh load of the same file.
    for (int load = 0; load < 2; ++load) {
        // The first pass reads the values as set, the second reads them after Open has loaded them
        // from the file.
        EXPECT_EQ(Preferences::GetFloat("musicVolume", 1), 0.3f);
        EXPECT_EQ(Preferences::GetInt("best", 0), -12);
        EXPECT_EQ(Preferences::GetString("name", ""), "青蛙 frog");
        EXPECT_TRUE(Preferences::HasKey("best"));
        Preferences::Open(preferences.File());
    }
    EXPECT_FALSE(Preferences::HasKey("soundVolume"));
    EXPECT_EQ(Preferences::GetFloat("soundVolume", 1), 1.0f);
}

TEST_F(PreferencesTest, AKeyReadAsAnotherKindGivesTheDefault) {
    Preferences::SetString("text", "0.5");
    Preferences::SetFloat("float", 2.0f);
    Preferences::SetInt("int", 3);
    // Reopening makes the checks below depend on the kinds as stored in the file, not just on
    // those held in memory.
    Preferences::Open(preferences.File());

    EXPECT_EQ(Preferences::GetFloat("text", 7), 7.0f);
    EXPECT_EQ(Preferences::GetInt("text", 7), 7);
    EXPECT_EQ(Preferences::GetInt("float", 9), 9) << "a whole float stays a float on disk";
    EXPECT_EQ(Preferences::GetString("float", "none"), "none");
    EXPECT_EQ(Preferences::GetFloat("int", 1.5f), 1.5f);

    // A set replaces both value and kind, so the old string is no longer readable under this key.
    Preferences::SetInt("text", 4);
    EXPECT_EQ(Preferences::GetString("text", "gone"), "gone") << "setting replaces the kind";
    EXPECT_EQ(Preferences::GetInt("text", 0), 4);
}

TEST_F(PreferencesTest, DeletedKeysStayDeleted) {
    Preferences::SetInt("a", 1);
    Preferences::SetInt("b", 2);
    Preferences::DeleteKey("a");
    // Deleting a key that was never set must pass without an exception and leave the others alone.
    Preferences::DeleteKey("never-set");
    Preferences::Open(preferences.File());
    EXPECT_FALSE(Preferences::HasKey("a"));
    EXPECT_EQ(Preferences::GetInt("b", 0), 2);
}

TEST_F(PreferencesTest, WritesLeaveOnlyTheFileReadableByItsOwner) {
    for (int i = 0; i < 5; ++i) {
        // Repeated saves would expose a leftover temporary or backup file in the folder listing,
        // and the last value, 4, must be the one stored.
        Preferences::SetInt("count", i);
    }
    EXPECT_THAT(FileNames(preferences.Folder()), ElementsAre("preferences.json"));
    EXPECT_EQ(nlohmann::json::parse(ReadText(preferences.File())), nlohmann::json({{"count", 4}}));
    struct stat status {};
    ASSERT_EQ(::stat(preferences.File().c_str(), &status), 0);
    // The mask keeps the nine permission bits and drops the file type; 0600 is read and write for
    // the owner and nothing for anyone else.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "preferences may hold sign-in credentials";
}

TEST_F(PreferencesTest, AnUnusableFileIsReportedKeptAsideAndReplaced) {
    // The cases include JSON that breaks off, valid JSON whose root is not an object, and a string
    // holding a byte that is not valid UTF-8.
    for (const std::string corrupt : {"{\"musicVolume\": 0.", "[1, 2]", "", "{\"a\": \"\xff\"}"}) {
        WriteText(preferences.File(), corrupt);
        // Capturing must begin before Open, which is where the error is logged. A new capture in
        // each pass keeps the count at one.
        LogCapture log;
        Preferences::Open(preferences.File());

        std::vector<std::string> errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << corrupt;
        EXPECT_THAT(errors[0], HasSubstr(preferences.File().string()));
        // The original bytes survive under the added suffix, so a user's damaged file can still be
        // examined or repaired.
        EXPECT_EQ(ReadText(preferences.File().string() + ".corrupt"), corrupt);
        EXPECT_FALSE(Preferences::HasKey("musicVolume"));

        Preferences::SetFloat("musicVolume", 0.5f);
        Preferences::Open(preferences.File());
        EXPECT_EQ(Preferences::GetFloat("musicVolume", 1), 0.5f) << corrupt;
        // Still one error in total: the second Open read the newly written file without complaint.
        EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u) << "the replacement file is sound";
        fs::remove(preferences.File());
    }
}

TEST_F(PreferencesTest, AFileWrittenByHandIsReadStrictlyAndNothingInItIsLost) {
    WriteText(preferences.File(),
              R"({"tooBig": 99999999999, "huge": 1e300, "flag": true, "volume": 0.25})");
    Preferences::Open(preferences.File());
    // 99999999999 does not fit a 32-bit int, so the default is returned rather than a wrapped or
    // clamped number.
    EXPECT_EQ(Preferences::GetInt("tooBig", -1), -1);
    // 1e300 is a valid double but lies beyond the largest float, about 3.4e38, so it counts as
    // unreadable too.
    EXPECT_EQ(Preferences::GetFloat("huge", -1), -1);
    EXPECT_EQ(Preferences::GetFloat("volume", 1), 0.25f);

    // Setting one key rewrites the file. Entries that the getters could not return must still be
    // carried over unchanged.
    Preferences::SetInt("best", 3);
    nlohmann::json stored = nlohmann::json::parse(ReadText(preferences.File()));
    EXPECT_EQ(stored["flag"], true);
    EXPECT_EQ(stored["tooBig"], 99999999999);
}

TEST_F(PreferencesTest, AnUnwritableFolderIsReportedAndTheValueStillWorks) {
    // A plain file where the folder should be stops every user, root included.
    fs::path blocker = preferences.Folder() / "blocker";
    WriteText(blocker, "");
    fs::path file = blocker / "preferences.json";
    Preferences::Open(file);

    // Starts after Open, so the single error counted below belongs to the failed save.
    LogCapture log;
    Preferences::SetFloat("soundVolume", 0.75f);
    EXPECT_EQ(Preferences::GetFloat("soundVolume", 1), 0.75f);
    std::vector<std::string> errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(file.string()));
}

TEST_F(PreferencesTest, ValuesTheFileCannotHoldAreRefusedAndChangeNothing) {
    Preferences::SetFloat("volume", 0.5f);
    Preferences::SetString("name", "frog");
    // Taken after both valid sets, so the final comparison shows that no refused call altered the
    // file.
    std::string before = ReadText(preferences.File());

    // JSON has no notation for NaN or infinity, so such floats could not be read back.
    EXPECT_THROW(Preferences::SetFloat("volume", std::numeric_limits<float>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_THROW(Preferences::SetFloat("volume", std::numeric_limits<float>::infinity()),
                 std::invalid_argument);
    // 0xC3 opens a two-byte UTF-8 sequence that never continues. The next line applies the same
    // rule to keys.
    EXPECT_THROW(Preferences::SetString("name", "\xc3"), std::invalid_argument);
    EXPECT_THROW(Preferences::SetInt("\xff", 1), std::invalid_argument);

    EXPECT_EQ(Preferences::GetFloat("volume", 0), 0.5f);
    EXPECT_EQ(Preferences::GetString("name", ""), "frog");
    EXPECT_EQ(ReadText(preferences.File()), before);
}

TEST_F(PreferencesTest, OpeningNoFileIsRefusedAndKeepsTheStore) {
    Preferences::SetInt("best", 5);
    EXPECT_THROW(Preferences::Open(""), std::invalid_argument);
    // Had the refused Open detached the store from its file, this value would be lost and the
    // reload would still give 5.
    Preferences::SetInt("best", 6);
    Preferences::Open(preferences.File());
    EXPECT_EQ(Preferences::GetInt("best", 0), 6);
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    // The old value is saved before the new one is applied. It is copied into a string because the
    // pointer from getenv may not survive a later change to the environment.
    ScopedEnvironment(const char* name, std::optional<std::string> value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        Apply(value);
    }
    // An empty optional means the variable did not exist before, so Apply removes it again instead
    // of leaving it set to nothing.
    ~ScopedEnvironment() { Apply(_old); }

  private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(_name, value->c_str(), 1);
        } else {
            ::unsetenv(_name);
        }
    }

    // Holds the pointer without copying the text, so the name must outlive this object; the string
    // literals used below do.
    const char* _name;
    std::optional<std::string> _old;
};

TEST(PreferencesDefaultFileTest, FollowsTheUsersDataFolder) {
    using Value = std::optional<std::string>;
    struct Case {
        Value dataDir;
        Value xdgDataHome;
        Value home;
        std::string expected;
    };
    // The first variable names the folder directly, while the other two get a frogjump subfolder.
    // A relative XDG_DATA_HOME is passed over in favour of HOME.
    for (const Case& setting : {
             Case{"/srv/frog", "/xdg", "/home/u", "/srv/frog/preferences.json"},
             Case{{}, "/xdg", "/home/u", "/xdg/frogjump/preferences.json"},
             Case{{}, {}, "/home/u", "/home/u/.local/share/frogjump/preferences.json"},
             Case{{}, "relative", "/home/u", "/home/u/.local/share/frogjump/preferences.json"},
             Case{{}, {}, {}, ""},
         }) {
        // All three are set on each pass, so the machine's own environment cannot affect a case,
        // and they are restored at the end of the pass.
        ScopedEnvironment dataDir("FROGJUMP_DATA_DIR", setting.dataDir);
        ScopedEnvironment xdg("XDG_DATA_HOME", setting.xdgDataHome);
        ScopedEnvironment home("HOME", setting.home);
        EXPECT_EQ(Preferences::DefaultFile(), fs::path(setting.expected)) << setting.expected;
    }
}

}  // namespace
}  // namespace frogjump::platform::testing
