/*
 * Builds the end-of-run sheet as a tree of widgets: a dimming panel over the whole canvas, a white
 * sheet in it, and the figures and buttons on the sheet. ResultUI sits on the panel and gets
 * pointers to the widgets it fills or listens to. The back button is not among them, so it is
 * returned with the panel for the caller to bind.
 */
#include "scenes/ResultPanel.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/UiWidgets.h"
#include "screens/ResultUI.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

constexpr Vector2 ROW{420, 100};

// The title's box spans x -430 to -10 and the figure's 10 to 430, so the two never overlap. The
// figure starts empty; ResultUI writes it when the panel is enabled.
Text& AddFigure(GameObject& sheet, std::string name, const char* title, float y) {
    // Copies `name`, since the next line moves it away.
    AddText(sheet, name + "Title", Centered({-220, y}, ROW), title, 56);
    return AddText(sheet, std::move(name), Centered({220, y}, ROW), "", 56);
}

}  // namespace

ResultPanel AddResultPanel(GameObject& canvas) {
    GameObject& panel =
        AddPanel(canvas, "ResultPanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, Color{0, 0, 0, 0.6f})
            .GetGameObject();
    // Short enough for a landscape screen's 1080 units.
    GameObject& sheet =
        AddPanel(panel, "Sheet", Centered({0, 0}, {960, 1000}), Color::White()).GetGameObject();
    auto& result = panel.AddComponent<screens::ResultUI>();
    AddText(sheet, "Caption", Centered({0, 400}, {900, 120}), "时间到", 72);
    result.newTime = &AddFigure(sheet, "NewTime", "本次", 260);
    result.totalTime = &AddFigure(sheet, "TotalTime", "拥有的时间", 150);
    result.contributionTime = &AddFigure(sheet, "ContributionTime", "贡献", 40);
    result.contributeButton =
        &AddTextButton(sheet, "ContributeButton", Centered({0, -120}, {600, 140}), "续给 Ta");
    result.rateButton =
        &AddTextButton(sheet, "RateButton", Centered({-170, -340}, {300, 120}), "评分");
    Button& back = AddTextButton(sheet, "BackButton", Centered({170, -340}, {300, 120}), "返回");
    panel.SetActive(false);
    return {panel, back};
}

}  // namespace frogjump::scenes
