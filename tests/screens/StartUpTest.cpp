/*
 * Steps the app through its start-up scene and main menu and looks at what a player would meet:
 * the active scene, the dialog, the links opened. The fixture supplies the backend store, the
 * captured log and the frame driver. The tests also alter shared state such as the default App
 * instance and the URL opener, and put it back once they are done with it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/GoogleMobileAdsManager.h"
#include "platform/engine/Scene.h"
#include "platform/services/Application.h"
#include "scenes/StartupScene.h"
#include "screens/Initialization.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;

class StartUpTest : public ScreensFixture {
  protected:
    bool InMain() { return SceneManager::GetActiveScene().Name() == "Main"; }
};

TEST_F(StartUpTest, APassingCheckLoadsMainAfterTheAdsAreRequested) {
    Load(scenes::STARTUP_SCENE);
    EXPECT_NE(ads::GoogleMobileAdsManager::instance().Banner(), nullptr)
        << "the ads are requested before the check";
    ASSERT_TRUE(StepUntil([&] { return InMain(); }));
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(StartUpTest, AnUnavailableOrMissingBackendKeepsTheAppAtStartUpWithOneMessage) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* logged;
        const char* shown;
    };
    const Case cases[] = {
        {"unhealthy", [&] { store->SetHealth(DependencyStatus::Unhealthy); },
         "Could not resolve all Firebase dependencies: unhealthy", "需要升级 Google Play 服务"},
        // A check that cannot even start is treated like an unavailable status.
        {"no backend", [] { App::ClearDefaultInstance(); },
         "Could not resolve all Firebase dependencies: ", "需要升级 Google Play 服务"},
        {"certificate not trusted", [&] { store->SetHealth(DependencyStatus::Untrusted); },
         "Could not resolve all Firebase dependencies: untrusted", "无法验证服务器证书"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.breakIt();
        Load(scenes::STARTUP_SCENE);
        ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
        EXPECT_EQ(DialogText(), c.shown);
        EXPECT_EQ(Dialog().caption->text, "");
        std::vector<std::string> errors = log.Texts(LogLevel::Error);
        // One failure must give one log entry, so a check that reports twice fails here. The
        // ASSERT also keeps errors[0] below from reading an empty list.
        ASSERT_EQ(errors.size(), 1u);
        // Only the start is compared, because the case without a backend leaves the text after the
        // prefix open.
        EXPECT_THAT(errors[0], ::testing::StartsWith(c.logged));

        Dialog().ok->Click();
        // Thirty frames after the click give a retry or a scene change time to show itself.
        driver.StepFrames(30);
        EXPECT_EQ(SceneManager::GetActiveScene().Name(), scenes::STARTUP_SCENE)
            << "no retry and no way on";
        // Undoes both ways of breaking the backend, whichever this case used, so that the next
        // case starts from a working one.
        App::SetDefaultInstance(app);
        store->SetHealth(DependencyStatus::Available);
    }
}

TEST_F(StartUpTest, PlayControlLoadsGameAndChannelButtonOpensTheConfiguredLink) {
    std::vector<std::string> opened;
    // The opener holds a reference to the local vector, so it is replaced on the last line, before
    // the vector goes away.
    Application::SetUrlOpener(
        [&](const std::string& url, const std::string&) { opened.push_back(url); });
    OnlineSettings::Shared().backendUrl = "http://127.0.0.1:9";
    Load("Main");
    // With no channel link set yet, the button opens the backend URL with a trailing slash added.
    Press("TelegramButton");
    OnlineSettings::Shared().channelLink = "https://chat.example/frogjump";
    Press("TelegramButton");
    EXPECT_EQ(opened,
              (std::vector<std::string>{"http://127.0.0.1:9/", "https://chat.example/frogjump"}))
        << "the server's own page unless the operator names a channel";
    Press("PlayButton");
    driver.StepFrames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Game");
    Application::SetUrlOpener([](const std::string&, const std::string&) {});
}

}  // namespace
}  // namespace frogjump::screens::testing
