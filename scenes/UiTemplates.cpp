/*
 * Builds the two overlays, a message box and a loading indicator, as trees of UI objects under a
 * root that the caller supplies. Each builder prepares the root as a dimming layer, adds the
 * overlay's component to it and then stores pointers to the child widgets in that component. The
 * spinner picture is computed in code on first use and shared afterwards. Registration hands over
 * the builder functions themselves, so nothing is built at that point.
 */
#include "scenes/UiTemplates.h"

#include <cmath>
#include <numbers>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "scenes/UiElement.h"
#include "uikit/DialogFit.h"
#include "uikit/LoadingIndicator.h"
#include "uikit/MessageBox.h"

namespace frogjump::scenes {

using namespace platform;
using uikit::LoadingIndicator;
using uikit::MessageBox;

namespace {

constexpr Color DIM{0, 0, 0, 0.5f};
constexpr Color PANEL{1, 1, 1, 1};
constexpr Color BANNER{0.25f, 0.55f, 0.85f, 1};
constexpr Color BUTTON{0.3f, 0.7f, 0.4f, 1};
constexpr Color INK{0.15f, 0.15f, 0.15f, 1};
// In texture pixels, not canvas units: the circle that shows it is 160 units wide.
constexpr int SPINNER_SIDE = 64;

// The root of an overlay: stretched over the UI root and drawn as a dimming layer, which also
// takes the presses meant for what lies under it. Saved inactive: an overlay shows itself.
RectTransform& PrepareOverlayRoot(GameObject& root, Color dim) {
    root.SetActive(false);
    auto& rect = root.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.offsetMin = {0, 0};
    rect.offsetMax = {0, 0};
    root.AddComponent<Image>().color = dim;
    return rect;
}

// The label covers its whole parent, so centring the text centres it on the banner or button it
// belongs to.
Text& AddLabel(GameObject& parent, std::string name, std::string text, int fontSize, Color color) {
    GameObject& object = AddStretchedUiElement(parent, std::move(name)).GetGameObject();
    auto& label = object.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.alignment = TextAlignment::MiddleCenter;
    label.color = color;
    return label;
}

// Anchored to the middle of the parent's bottom edge, 320 wide and 100 high, 40 above the edge.
// `centerX` is the offset from the middle: 200 spans 40 to 360 and -200 spans -360 to -40, which
// leaves 80 between the two buttons.
Button& AddButton(GameObject& parent, std::string name, std::string label, float centerX) {
    GameObject& object = AddUiElement(parent, std::move(name), {0.5f, 0}, {0.5f, 0},
                                      {centerX - 160, 40}, {centerX + 160, 140})
                             .GetGameObject();
    object.AddComponent<Image>().color = BUTTON;
    AddLabel(object, "Label", std::move(label), 56, Color::White());
    return object.AddComponent<Button>();
}

// The body's insets depend on its neighbours: 180 from the bottom clears the buttons, which end at
// 140, and 140 from the top clears the 110 high banner. Change one of these sizes and the insets
// must follow. Every widget pointer of the box and of DialogFit is set here.
void BuildMessageBox(GameObject& root) {
    PrepareOverlayRoot(root, DIM);
    auto& box = root.AddComponent<MessageBox>();

    // Its height follows the text (DialogFit).
    RectTransform& panelRect =
        AddUiElement(root, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {-450, -300}, {450, 300});
    GameObject& panel = panelRect.GetGameObject();
    panel.AddComponent<Image>().color = PANEL;

    GameObject& banner =
        AddUiElement(panel, "CaptionBanner", {0, 1}, {1, 1}, {0, -110}, {0, 0}).GetGameObject();
    box.captionBanner = &banner.AddComponent<Image>();
    box.captionBanner->color = BANNER;
    box.caption = &AddLabel(banner, "Caption", "", 56, Color::White());

    // Between the title bar and the buttons; a text taller than the screen allows scrolls.
    RectTransform& body = AddUiElement(panel, "Body", {0, 0}, {1, 1}, {50, 180}, {-50, -140});
    // The text and the content area are both children of this one rectangle, so they scroll
    // together.
    RectTransform& scrolled = AddStretchedUiElement(body.GetGameObject(), "Scrolled");
    body.GetGameObject().AddComponent<ScrollRect>().content = &scrolled;
    box.messageBoxText = &AddLabel(scrolled.GetGameObject(), "Text", "", 56, INK);
    RectTransform& content = AddStretchedUiElement(scrolled.GetGameObject(), "Content");
    auto& contentLayout = content.GetGameObject().AddComponent<LayoutElement>();
    box.messageBoxContent = &content;

    auto& fit = root.AddComponent<uikit::DialogFit>();
    fit.panel = &panelRect;
    fit.body = &body;
    fit.scrolled = &scrolled;
    // Reads the pointer stored above, so the label must be created before this line.
    fit.text = box.messageBoxText;
    fit.content = &contentLayout;

    box.ok = &AddButton(panel, "Ok", "确定", 200);
    box.cancel = &AddButton(panel, "Cancel", "取消", -200);
}

// A ring with a gap that fades towards it, so that each turn of the spinner is seen.
std::shared_ptr<const Sprite> SpinnerSprite() {
    // The lambda runs on the first call only; later calls return the same sprite.
    static const std::shared_ptr<const Sprite> sprite = [] {
        // All zero means transparent, so the pixels skipped below need no write.
        std::vector<uint8_t> rgba(SPINNER_SIDE * SPINNER_SIDE * 4, 0);
        // 31.5, between the two middle pixels, which keeps the ring symmetrical.
        const float center = (SPINNER_SIDE - 1) / 2.0f;
        for (int y = 0; y < SPINNER_SIDE; ++y) {
            for (int x = 0; x < SPINNER_SIDE; ++x) {
                float dx = static_cast<float>(x) - center;
                float dy = static_cast<float>(y) - center;
                // Scaled so that 1 is the middle of an edge; the ring covers about 20.5 to 31.5
                // pixels from the centre, and the corners, at about 1.41, fall outside.
                float radius = std::hypot(dx, dy) / center;
                if (radius < 0.65f || radius > 1.0f) {
                    continue;
                }
                // 0 just after the gap, 1 at its far side.
                float around = (std::atan2(dy, dx) + std::numbers::pi_v<float>) /
                               (2 * std::numbers::pi_v<float>);
                uint8_t* pixel = &rgba[(y * SPINNER_SIDE + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
                // The first sixth of the turn clamps to 0 and forms the gap; halfway round gives
                // 0.4, an alpha of 102, and the end gives 255. Without the clamp, negative values
                // would reach the cast to an unsigned byte.
                pixel[3] = static_cast<uint8_t>(255 * std::clamp(around * 1.2f - 0.2f, 0.0f, 1.0f));
            }
        }
        auto texture =
            std::make_shared<const Texture2D>(SPINNER_SIDE, SPINNER_SIDE, std::move(rgba));
        return Sprite::Create(texture, {0, 0, SPINNER_SIDE, SPINNER_SIDE}, {0.5f, 0.5f});
    }();
    return sprite;
}

void BuildLoadingIndicator(GameObject& root) {
    PrepareOverlayRoot(root, Color{0, 0, 0, 0.3f});
    auto& indicator = root.AddComponent<LoadingIndicator>();
    RectTransform& circle =
        AddUiElement(root, "Circle", {0.5f, 0.5f}, {0.5f, 0.5f}, {-80, -80}, {80, 80});
    circle.GetGameObject().AddComponent<Image>().sprite = SpinnerSprite();
    indicator.circle = &circle;
}

}  // namespace

// The paths are the keys the templates are looked up by, so they must match the ones used to load
// them.
void RegisterUiTemplates() {
    Resources::RegisterTemplate("Prefab/UI/MessageBox", BuildMessageBox);
    Resources::RegisterTemplate("Prefab/UI/LoadingIndicator", BuildLoadingIndicator);
}

}  // namespace frogjump::scenes
