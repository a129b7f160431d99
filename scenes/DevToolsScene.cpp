/*
 * Builds a screen of hand-operated tools: input fields and buttons wired to three test components.
 * The scene builder makes the canvas, then a scrolling column, and passes that column to three
 * functions that each fill their own vertical band of it. Each of them creates a scene object for
 * its test component, stores pointers to the widgets in it and binds the buttons to its methods.
 * Positions are offsets from the column's centre, so the bands must not overlap and the column's
 * height must cover them all.
 */
#include "scenes/DevToolsScene.h"

#include "devtools/EasingNumberTest.h"
#include "devtools/FirebaseFunctionsTest.h"
#include "devtools/TotalSecondsUITest.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "scenes/CanvasRoot.h"
#include "scenes/CounterDisplay.h"
#include "scenes/UiElement.h"
#include "scenes/UiWidgets.h"
#include "screens/OnlineSettings.h"
#include "uikit/EasingNumber.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

// Rows lie 110 units apart, which leaves 20 between elements 90 high.
constexpr Vector2 FIELD{600, 90};
constexpr Vector2 BUTTON{300, 90};

// Callers keep the address of the returned component, so it has to stay in place as long as their
// screen uses it.
InputField& AddInputField(GameObject& parent, std::string name, Vector2 center, std::string text) {
    GameObject& field =
        AddPanel(parent, std::move(name), Centered(center, FIELD), Color::White()).GetGameObject();
    auto& input = field.AddComponent<InputField>();
    input.text = std::move(text);
    return input;
}

// Scene objects are not copied, so their buttons are bound here directly.
template <class C>
void AddButton(GameObject& parent, std::string name, Vector2 center, std::string label, C& target,
               void (C::*operation)()) {
    // The button holds a pointer to `target`, which must therefore live as long as the button can
    // be clicked.
    AddTextButton(parent, std::move(name), Centered(center, BUTTON), std::move(label))
        .onClick.Add(&target, operation);
}

void AddFunctionsScreen(GameObject& canvas) {
    auto& screen = canvas.GetScene()
                       .CreateObject("FirebaseFunctionsTest")
                       .AddComponent<devtools::FirebaseFunctionsTest>();
    screen.valueInputField = &AddInputField(canvas, "Value", {0, 800}, "0");
    screen.testUidInputField = &AddInputField(canvas, "TestUid", {0, 690}, "");
    screen.text = &AddText(canvas, "Result", Centered({0, 590}, FIELD), "", 36, Color::White());
    screen.webClientId = screens::OnlineSettings::Shared().webClientId;
    using devtools::FirebaseFunctionsTest;
    // Centres 330 apart leave 30 between buttons 300 wide; three of them span -480 to 480, inside
    // the column's 1080.
    AddButton(canvas, "Send", {-330, 480}, "addMessage", screen, &FirebaseFunctionsTest::OnSend);
    AddButton(canvas, "Contribute", {0, 480}, "contribute", screen,
              &FirebaseFunctionsTest::OnContribute);
    AddButton(canvas, "UpdateBalance", {330, 480}, "updateBalance", screen,
              &FirebaseFunctionsTest::OnUpdateBalance);
    AddButton(canvas, "Leaderboard", {-165, 370}, "contributions", screen,
              &FirebaseFunctionsTest::GetLeaderboard);
    AddButton(canvas, "News", {165, 370}, "5 dialogs", screen, &FirebaseFunctionsTest::GetNews);
}

void AddEasingScreen(GameObject& canvas) {
    auto& screen = canvas.GetScene()
                       .CreateObject("EasingNumberTest")
                       .AddComponent<devtools::EasingNumberTest>();
    Text& number =
        AddText(canvas, "EasingNumber", Centered({0, 200}, FIELD), "0", 72, Color::White());
    screen.easingNumber = &number.GetGameObject().AddComponent<uikit::EasingNumber>();
    screen.target = &AddInputField(canvas, "Target", {0, 80}, "100");
    screen.duration = &AddInputField(canvas, "Duration", {0, -30}, "1000");
    using devtools::EasingNumberTest;
    AddButton(canvas, "Random", {-165, -140}, "random", screen, &EasingNumberTest::RandomTarget);
    AddButton(canvas, "Apply", {165, -140}, "apply", screen, &EasingNumberTest::UpdateText);
}

void AddCounterScreen(Scene& scene, GameObject& canvas) {
    // Comes before the lookup below, so that a display exists to be found, whether added now or
    // surviving from an earlier load.
    AddCounterDisplayOnce(scene);
    auto& screen =
        scene.CreateObject("TotalSecondsUITest").AddComponent<devtools::TotalSecondsUITest>();
    if (GameObject* display = GameObject::Find(COUNTER_DISPLAY)) {
        screen.totalSecondsUI = display->GetComponent<screens::TotalSecondsUI>();
    }
    AddButton(canvas, "SetTotalSeconds", {0, -300}, "counter", screen,
              &devtools::TotalSecondsUITest::SetTotalSeconds);
}

// The tools take 1190 units from top to bottom: on a landscape screen (1080 units high) they
// scroll.
GameObject& AddToolsColumn(GameObject& canvas) {
    // The 1190 units of tools plus 25 free at each end.
    constexpr float HEIGHT = 1240;
    // The top field ends at 800 + 45 = 845 and the last button at -300 - 45 = -345; halfway
    // between is 250.
    constexpr float MIDDLE = 250;  // of the tools, above the column's centre
    GameObject& viewport =
        AddPanel(canvas, "Tools", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, Color{0, 0, 0, 0})
            .GetGameObject();
    // Hangs from the viewport's top edge at full width, with a fixed height.
    RectTransform& content =
        AddUiElement(viewport, "ToolsContent", {0, 1}, {1, 1}, {0, -HEIGHT}, {0, 0});
    viewport.AddComponent<ScrollRect>().content = &content;
    // Shifted down by MIDDLE, from -870 to 370 about the content's centre, so that the tools
    // themselves lie centred in the content, from -595 to 595.
    return AddUiElement(content.GetGameObject(), "ToolsColumn", {0.5f, 0.5f}, {0.5f, 0.5f},
                        {-540, -HEIGHT / 2 - MIDDLE}, {540, HEIGHT / 2 - MIDDLE})
        .GetGameObject();
}

void BuildDevToolsScene(Scene& scene) {
    GameObject& canvas = AddCanvas(scene);
    GameObject& tools = AddToolsColumn(canvas);
    AddFunctionsScreen(tools);
    AddEasingScreen(tools);
    AddCounterScreen(scene, tools);
}

}  // namespace

void RegisterDevToolsScene() {
    SceneManager::Register(DEV_TOOLS_SCENE, &BuildDevToolsScene);
}

}  // namespace frogjump::scenes
