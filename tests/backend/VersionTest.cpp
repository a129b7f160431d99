/*
 * Checks how version stamps are parsed and written, and how the version label compares the local
 * stamp with the server's once a player is signed in. The order matters for the label: the server
 * version is stored first, the label starts, and then the profile's Init sets off the check, whose
 * outcome is a dialog, a log entry or nothing.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "backend/PlayerData.h"
#include "backend/Version.h"
#include "backend/VersionScriptableObject.h"
#include "backend/VersionUI.h"
#include "platform/ui/Text.h"
#include "scenes/VersionAsset.h"
#include "tests/backend/BackendFixture.h"

namespace frogjump::backend::testing {
namespace {

using namespace platform;

TEST(VersionStamp, ParsesAndWritesBack) {
    struct Case {
        const char* stamp;
        const char* stage;
        int major;
        int patch;
        const char* text;
    };
    // The first six digits become the major number and the rest the patch: 251223 and 003 give
    // 251223 and 3. Writing pads the patch to two digits, so 003 comes back as 03.
    const Case cases[] = {
        {"release v25122301", "release", 251223, 1, "release v25122301"},
        {"release v251223003", "release", 251223, 3, "release v25122303"},
        {"beta v09010112", "beta", 90101, 12, "beta v9010112"},  // the date's leading 0 goes
    };
    for (const Case& c : cases) {
        Version version = Version::Parse(c.stamp);
        EXPECT_EQ(version.stage, c.stage) << c.stamp;
        EXPECT_EQ(version.major, c.major) << c.stamp;
        EXPECT_EQ(version.patch, c.patch) << c.stamp;
        EXPECT_EQ(version.ToString(), c.text) << c.stamp;
    }
}

TEST(VersionStamp, MalformedStampsFail) {
    // In turn: five digits instead of six, no number at all, a letter among the digits, and a date
    // without a patch.
    for (const char* stamp :
         {"release v25122", "release", "release v2512x301", "release v251223"}) {
        EXPECT_THROW(Version::Parse(stamp), std::invalid_argument) << stamp;
    }
}

class VersionUITest : public BackendFixture {
  protected:
    VersionUITest() { scenes::RegisterVersionAsset(); }

    VersionUI& AddVersionLabel() {
        GameObject& object = GameObject::Create("Version");
        auto& label = object.AddComponent<Text>();
        // The object stays inactive until the label is wired, so the component does not come to
        // life with an unset text.
        object.SetActive(false);
        auto& versionUI = object.AddComponent<VersionUI>();
        versionUI.text = &label;
        object.SetActive(true);
        return versionUI;
    }

    void SignInWithServerVersion(const std::string& serverVersion) {
        store->Set("/version", Value(serverVersion));
        driver.Step();  // the label starts
        // A label that started after this call would miss the announcement, hence the step before
        // it.
        PlayerData::instance().Init(
            player.userId, player.displayName, "",
            {{"balance", std::int64_t{0}}, {"contribution", std::int64_t{0}}}, Auth::GetAuth(app));
        driver.StepFrames(5);
    }
};

TEST_F(VersionUITest, LabelShowsTheLocalStamp) {
    VersionUI& versionUI = AddVersionLabel();
    // No frame has been stepped: activating the object is enough to fill the label.
    EXPECT_EQ(versionUI.text->text, FROGJUMP_TEST_VERSION_STAMP) << "the stamp of VERSION";
}

TEST_F(VersionUITest, SameVersionAfterParsingShowsNothing) {
    AddVersionLabel();
    Version local = Version::now();
    // The patch is written with three digits, such as 001 for 1, so the text can differ from the
    // local stamp while the parsed numbers are equal.
    SignInWithServerVersion(fmt::format("{} v{}{:03}", local.stage, local.major, local.patch));
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_F(VersionUITest, DifferentServerVersionAdvisesAnUpgrade) {
    AddVersionLabel();
    SignInWithServerVersion("release v99123105");
    ASSERT_NE(VisibleDialog(), nullptr);
    // The dialog quotes the server's stamp as it was stored.
    EXPECT_EQ(Dialog().messageBoxText->text,
              "服务端版本为\nrelease v99123105，\n与本地版本不一致，建议进行升级。\n"
              "虽然只是建议，但我有这个必要告诉你们一点人生的经验");
}

TEST_F(VersionUITest, UnparsableServerVersionEndsTheCheckInTheLog) {
    AddVersionLabel();
    // Too few digits to parse. The exception must end as a single log entry and not disturb the
    // player with a dialog.
    SignInWithServerVersion("release v12");
    EXPECT_EQ(VisibleDialog(), nullptr);
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ::testing::ElementsAre(::testing::HasSubstr("not a version stamp")));
}

}  // namespace
}  // namespace frogjump::backend::testing
