/*
 * Offers the basic widgets that screens are built from: a text, a coloured panel and a labelled
 * button. Each one starts as an element placed by AddElement and gets its component on top; a
 * button is a panel with a stretched text child. The returned component is also the way to its
 * object, which can then serve as the parent of further widgets.
 */
#include "scenes/UiWidgets.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/UiElement.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

GameObject& AddElement(GameObject& parent, std::string name, const Placement& placement) {
    return AddUiElement(parent, std::move(name), placement.anchorMin, placement.anchorMax,
                        placement.offsetMin, placement.offsetMax)
        .GetGameObject();
}

constexpr int BUTTON_FONT_SIZE = 56;

}  // namespace

// Both anchors sit at the parent's middle, so the size does not change with the parent. Centre
// (170, -400) and size (300, 120) give offsets from (20, -460) to (320, -340).
Placement Centered(Vector2 center, Vector2 size) {
    Vector2 half{size.x / 2, size.y / 2};
    return {{0.5f, 0.5f},
            {0.5f, 0.5f},
            {center.x - half.x, center.y - half.y},
            {center.x + half.x, center.y + half.y}};
}

Text& AddText(GameObject& parent, std::string name, Placement placement, std::string text,
              int fontSize, Color color) {
    auto& label = AddElement(parent, std::move(name), placement).AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.alignment = TextAlignment::MiddleCenter;
    label.color = color;
    return label;
}

Image& AddPanel(GameObject& parent, std::string name, Placement placement, Color color) {
    auto& image = AddElement(parent, std::move(name), placement).AddComponent<Image>();
    image.color = color;
    return image;
}

Button& AddTextButton(GameObject& parent, std::string name, Placement placement,
                      std::string label) {
    GameObject& object = AddPanel(parent, std::move(name), placement, ACCENT).GetGameObject();
    AddText(object, "Label", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, std::move(label), BUTTON_FONT_SIZE,
            Color::White());
    return object.AddComponent<Button>();
}

}  // namespace frogjump::scenes
