#include <gmock/gmock.h>

#include "platform/engine/SceneManager.h"
#include "tests/app/WindowScreensFixture.h"

namespace frogjump::app::testing {
namespace {

using namespace platform;

class WindowScreensTest : public WindowScreensFixture {
  protected:
    void OpenSignedInMain() {
        InstallPicker("小明");
        SceneManager::LoadScene("Main");
        Frames(2);
        AnswerUntil([] { return VisibleDialog() == nullptr; });
        Press("SignInButton");
        AnswerUntil([] { return Find("SignInPanel") == nullptr && VisibleDialog() == nullptr; });
        Frames(60);
    }
};

TEST_P(WindowScreensTest, Pictures) {
    for (int i = 0; i < 50; ++i) {
        Value::Map record;
        record["avatarUrl"] = "";
        record["displayName"] = "玩家" + std::to_string(i);
        record["contribution"] = std::int64_t{1000 + i * 37};
        record["balance"] = std::int64_t{5000 - i * 11};
        store->Set("/users/p" + std::to_string(i), record);
    }
    OpenSignedInMain();
    std::string size = std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
    frontend.SaveScreenshot(runtime, "/tmp/window-shots/main-" + size + ".png");
    Press("LeaderboardButton");
    StepUntil([] { return !IndicatorUp(); });
    Frames(200);
    frontend.SaveScreenshot(runtime, "/tmp/window-shots/board-" + size + ".png");
    Press("LeaderboardCloseButton");
    Press("PersonalInfoButton");
    Frames(30);
    frontend.SaveScreenshot(runtime, "/tmp/window-shots/card-" + size + ".png");
    Press("PersonalInfoCloseButton");
    uikit::MessageBox::Show("对话框的文字", "", uikit::MessageBoxButton::OkCancel).Forget();
    Frames(30);
    frontend.SaveScreenshot(runtime, "/tmp/window-shots/dialog-" + size + ".png");
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowScreensTest,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{800, 600},
                                           WindowSize{1280, 720}),
                         SizeName);

}  // namespace
}  // namespace frogjump::app::testing
