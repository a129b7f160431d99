#include "scenes/MainScene.h"

#include "backend/VersionUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "scenes/AudioObjects.h"
#include "scenes/CanvasRoot.h"
#include "scenes/CounterDisplay.h"
#include "scenes/LeaderboardItemTemplate.h"
#include "scenes/UiElement.h"
#include "scenes/UiWidgets.h"
#include "screens/LeaderboardUI.h"
#include "screens/Main.h"
#include "screens/OnlineSettings.h"
#include "screens/PanelButton.h"
#include "screens/PersonalInfoUI.h"
#include "screens/RowStack.h"
#include "screens/SignInUI.h"
#include "screens/TelegramButtonUI.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

constexpr Placement STRETCHED{{0, 0}, {1, 1}, {0, 0}, {0, 0}};
constexpr Color SKY{0.55f, 0.8f, 0.95f, 1};
constexpr Color SHEET{1, 1, 1, 1};
constexpr Vector2 WIDE_BUTTON{600, 140};
constexpr Vector2 SMALL_BUTTON{300, 120};

// The canvas is at least 1080 units on its short side and 1920 on its long one, portrait or
// landscape (GameScreen fits it so). Screens anchor to its edges and centre their content in
// what the bands at the top and the bottom leave.
//
// A sheet's close button sits at the bottom edge, and its content between the button and the top.
constexpr Placement CLOSE_BUTTON{{0.5f, 0}, {0.5f, 0}, {-300, 40}, {300, 180}};
constexpr float ABOVE_CLOSE_BUTTON = 220;
// The board is a column of this width in the middle, however wide the screen.
constexpr float BOARD_WIDTH = 1080;
// Main's buttons lie between the version label at the bottom and the counter at the top.
constexpr float VERSION_TOP = 100;
constexpr float COUNTER_BOTTOM = -500;

// Serves both directions: the buttons on the main canvas pass `opens` as true, and a sheet's close
// button passes false with its own sheet as `panel`.
void AddPanelButton(GameObject& parent, std::string name, Placement placement, std::string label,
                    GameObject& panel, bool opens) {
    GameObject& button =
        AddTextButton(parent, std::move(name), placement, std::move(label)).GetGameObject();
    auto& switcher = button.AddComponent<screens::PanelButton>();
    switcher.panel = &panel;
    switcher.opens = opens;
}

// A sheet over the whole screen, closed until its button opens it.
GameObject& AddSheet(GameObject& canvas, std::string name, const std::string& closeName) {
    GameObject& sheet = AddPanel(canvas, std::move(name), STRETCHED, SHEET).GetGameObject();
    AddPanelButton(sheet, closeName, CLOSE_BUTTON, "关闭", sheet, false);
    sheet.SetActive(false);
    return sheet;
}

GameObject& AddLeaderboardPanel(GameObject& canvas) {
    GameObject& sheet = AddSheet(canvas, "LeaderboardPanel", "LeaderboardCloseButton");
    auto& board = sheet.AddComponent<screens::LeaderboardUI>();
    board.caption = &AddText(sheet, "Caption", {{0, 1}, {1, 1}, {0, -200}, {0, -80}}, "", 64);
    GameObject& column = AddUiElement(sheet, "Column", {0.5f, 0}, {0.5f, 1}, {-BOARD_WIDTH / 2, 0},
                                      {BOARD_WIDTH / 2, 0})
                             .GetGameObject();
    // Over the rows' values: a row spans the viewport, its value the row's right half less 20.
    constexpr float SIDE = 40;
    board.contributionOrBalance =
        &AddText(column, "ColumnTitle", {{0.5f, 1}, {1, 1}, {0, -290}, {-SIDE - 20, -210}}, "", 56);
    // Up to 50 rows scroll under the titles, clear of the close button.
    GameObject& viewport =
        AddPanel(column, "Viewport", {{0, 0}, {1, 1}, {SIDE, ABOVE_CLOSE_BUTTON}, {-SIDE, -300}},
                 Color{1, 1, 1, 0})
            .GetGameObject();
    RectTransform& content = AddUiElement(viewport, "Content", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    content.GetGameObject().AddComponent<screens::RowStack>().rowHeight = LEADERBOARD_ROW_HEIGHT;
    viewport.AddComponent<ScrollRect>().content = &content;
    board.content = &content;
    board.prefab =
        Resources::LoadTemplate(LEADERBOARD_ITEM_PATH).GetComponent<screens::LeaderboardUIItem>();
    return sheet;
}

GameObject& AddPersonalInfoPanel(GameObject& canvas) {
    GameObject& sheet = AddSheet(canvas, "PersonalInfoPanel", "PersonalInfoCloseButton");
    auto& card = sheet.AddComponent<screens::PersonalInfoUI>();
    GameObject& area = AddUiElement(sheet, "Card", {0, 0}, {1, 1}, {0, ABOVE_CLOSE_BUTTON}, {0, 0})
                           .GetGameObject();
    card.avatar = &AddPanel(area, "Avatar", Centered({0, 205}, {300, 300}), Color::White());
    card.displayName = &AddText(area, "DisplayName", Centered({0, -25}, {900, 100}), "", 56);
    AddText(area, "ContributionTitle", Centered({-220, -195}, {400, 80}), "贡献", 56);
    card.contribution = &AddText(area, "Contribution", Centered({220, -195}, {400, 80}), "", 56);
    AddText(area, "BalanceTitle", Centered({-220, -315}, {400, 80}), "拥有的时间", 56);
    card.balance = &AddText(area, "Balance", Centered({220, -315}, {400, 80}), "", 56);
    return sheet;
}

void AddSignInPanel(GameObject& canvas) {
    // Unlike the sheets, this panel starts active and gets no close button.
    GameObject& panel = AddPanel(canvas, "SignInPanel", STRETCHED, SKY).GetGameObject();
    AddText(panel, "Title", Centered({0, 300}, {900, 200}), "frogjump", 120);
    auto& signIn = panel.AddComponent<screens::SignInUI>();
    signIn.webClientId = screens::OnlineSettings::Shared().webClientId;
    signIn.signInButton =
        &AddTextButton(panel, "SignInButton", Centered({0, -200}, WIDE_BUTTON), "使用谷歌登录");
}

void BuildMainScene(Scene& scene) {
    // The sky lies under the shared counter, and under the banner too; everything else over it.
    GameObject& backdrop = AddCanvasRoot(scene, "Backdrop", BACKDROP_SORTING_ORDER);
    backdrop.GetComponent<Canvas>()->keepToSafeArea = false;
    AddPanel(backdrop, "Background", STRETCHED, SKY);
    GameObject& canvas = AddCanvas(scene);
    AddText(canvas, "Title", {{0, 1}, {1, 1}, {0, -250}, {0, -110}}, "frogjump", 96);

    // 440 units of buttons, centred in at least 480 (a landscape screen's).
    GameObject& controls =
        AddUiElement(canvas, "Controls", {0, 0}, {1, 1}, {0, VERSION_TOP}, {0, COUNTER_BOTTOM})
            .GetGameObject();
    GameObject& play =
        AddTextButton(controls, "PlayButton", Centered({0, 150}, WIDE_BUTTON), "开始")
            .GetGameObject();
    play.AddComponent<screens::Main>();
    GameObject& channel =
        AddTextButton(controls, "TelegramButton", Centered({0, -160}, SMALL_BUTTON), "频道")
            .GetGameObject();
    channel.AddComponent<screens::TelegramButtonUI>();
    Text& version =
        AddText(canvas, "VersionLabel", {{0, 0}, {1, 0}, {20, 20}, {-20, VERSION_TOP}}, "", 56);
    version.GetGameObject().AddComponent<backend::VersionUI>().text = &version;

    GameObject& leaderboard = AddLeaderboardPanel(canvas);
    GameObject& card = AddPersonalInfoPanel(canvas);
    AddPanelButton(controls, "LeaderboardButton", Centered({-170, -5}, SMALL_BUTTON), "排行榜",
                   leaderboard, true);
    AddPanelButton(controls, "PersonalInfoButton", Centered({170, -5}, SMALL_BUTTON), "我的", card,
                   true);
    // Sheets drawn over the buttons that open them.
    leaderboard.GetTransform().SetAsLastSibling();
    card.GetTransform().SetAsLastSibling();
    AddAudioToggle(canvas);
    // Last: it covers everything else until the player has signed in.
    AddSignInPanel(canvas);

    AddAudioAutoPlay(scene);
    AddCounterDisplayOnce(scene);
}

}  // namespace

// Building the scene loads the row template, so the template has to be registered before "Main" is
// first built.
void RegisterMainScene() {
    RegisterLeaderboardItemTemplate();
    SceneManager::Register(MAIN_SCENE, &BuildMainScene);
}

}  // namespace frogjump::scenes
