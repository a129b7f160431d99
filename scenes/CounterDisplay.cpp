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

constexpr float BAND_TOP = -300;
constexpr float CELL_WIDTH = 170;
constexpr float CELL_HEIGHT = 110;

Ref<uikit::EasingNumber> AddNumberCell(GameObject& root, int column, const char* name,
                                       const char* unit) {
    float left = 30 + column * CELL_WIDTH;
    Placement cell{{0, 1}, {0, 1}, {left, BAND_TOP - CELL_HEIGHT}, {left + CELL_WIDTH, BAND_TOP}};
    Text& number = AddText(root, name, cell, "0", 56, Color::White());
    AddText(number.GetGameObject(), "Unit", {{1, 0}, {1, 0.5f}, {-50, 0}, {0, 0}}, unit, 28,
            Color::White());
    return &number.GetGameObject().AddComponent<uikit::EasingNumber>();
}

}  // namespace

void AddCounterDisplayOnce(Scene& scene) {
    if (Runtime::Current().PersistentScene().Find(COUNTER_DISPLAY) != nullptr) {
        return;
    }
    GameObject& root = AddCanvasRoot(scene, COUNTER_DISPLAY, COUNTER_SORTING_ORDER);
    auto& display = root.AddComponent<screens::TotalSecondsUI>();
    AddText(root, "Caption", {{0, 1}, {1, 1}, {0, BAND_TOP + 10}, {0, BAND_TOP + 80}},
            "世界剩余的时间", 40, Color::White());
    display.yearEasingNumber = AddNumberCell(root, 0, "Years", "年");
    display.monthEasingNumber = AddNumberCell(root, 1, "Months", "月");
    display.dayEasingNumber = AddNumberCell(root, 2, "Days", "天");
    display.hourEasingNumber = AddNumberCell(root, 3, "Hours", "时");
    display.minuteEasingNumber = AddNumberCell(root, 4, "Minutes", "分");
    display.secondEasingNumber = AddNumberCell(root, 5, "Seconds", "秒");
}

}  // namespace frogjump::scenes
