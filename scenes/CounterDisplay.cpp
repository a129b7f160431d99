/*
 * Builds the shared counter as a caption above a row of six cells, each a number with its unit.
 * AddCounterDisplayOnce first looks for a display that is already persistent and returns if there
 * is one. Otherwise it makes a canvas root and gives the easing number of each cell to the
 * TotalSecondsUI on that root.
 */
#include "scenes/CounterDisplay.h"

#include <array>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/CanvasRoot.h"
#include "scenes/UiWidgets.h"
#include "screens/TotalSecondsUI.h"
#include "uikit/EasingNumber.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

// Under the heading of the screen (the title of "Main", the score of "Game").
constexpr float CAPTION_TOP = -290;
constexpr float CAPTION_HEIGHT = 80;
// Ten units below the caption, whose bottom edge is at -290 - 80 = -370.
constexpr float CELLS_TOP = -380;
constexpr float CELL_WIDTH = 170;
constexpr float CELL_HEIGHT = 110;
constexpr float UNIT_WIDTH = 56;
constexpr int CELLS = 6;

// Column `column` of the six, centred as a row on the screen: the number right-aligned, then
// its unit.
Ref<uikit::EasingNumber> AddNumberCell(GameObject& root, int column, const char* name,
                                       const char* unit) {
    // Measured from the screen's centre line: column 0 starts at (0 - 3) * 170 = -510 and column 5
    // ends at 340 + 170 = 510, which leaves 30 units free on each side of the 1080-unit canvas.
    float left = (static_cast<float>(column) - CELLS / 2.0f) * CELL_WIDTH;
    // The number gets the first 170 - 56 = 114 units of the cell and the unit the rest.
    float unitLeft = left + CELL_WIDTH - UNIT_WIDTH;
    Placement cell{{0.5f, 1}, {0.5f, 1}, {left, CELLS_TOP - CELL_HEIGHT}, {unitLeft, CELLS_TOP}};
    Text& number = AddText(root, name, cell, "0", 64, Color::White());
    number.alignment = TextAlignment::MiddleRight;
    AddText(
        root, std::string(name) + "Unit",
        {{0.5f, 1}, {0.5f, 1}, {unitLeft, CELLS_TOP - CELL_HEIGHT}, {left + CELL_WIDTH, CELLS_TOP}},
        unit, 56, Color::White());
    return &number.GetGameObject().AddComponent<uikit::EasingNumber>();
}

}  // namespace

void AddCounterDisplayOnce(Scene& scene) {
    if (Runtime::Current().PersistentScene().Find(COUNTER_DISPLAY) != nullptr) {
        return;
    }
    GameObject& root = AddCanvasRoot(scene, COUNTER_DISPLAY, COUNTER_SORTING_ORDER);
    auto& display = root.AddComponent<screens::TotalSecondsUI>();
    AddText(root, "Caption", {{0, 1}, {1, 1}, {0, CAPTION_TOP - CAPTION_HEIGHT}, {0, CAPTION_TOP}},
            "世界剩余的时间", 56, Color::White());
    display.yearEasingNumber = AddNumberCell(root, 0, "Years", "年");
    display.monthEasingNumber = AddNumberCell(root, 1, "Months", "月");
    display.dayEasingNumber = AddNumberCell(root, 2, "Days", "天");
    display.hourEasingNumber = AddNumberCell(root, 3, "Hours", "时");
    display.minuteEasingNumber = AddNumberCell(root, 4, "Minutes", "分");
    display.secondEasingNumber = AddNumberCell(root, 5, "Seconds", "秒");
}

}  // namespace frogjump::scenes
