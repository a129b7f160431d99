/*
 * Each successful jump adds a text object under `layer` and a record of when it began. Update then
 * places that text from its age until SECONDS have passed, when object and record go together. The
 * spot is projected again from the frog and the camera at each placing, so a popup keeps to the
 * frog while either moves.
 */
#include "gameplay/effects/ScorePopup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gameplay/Frog.h"
#include "platform/engine/Lifetime.h"
#include "platform/services/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace frogjump::gameplay {

using namespace platform;

namespace {

constexpr Vector2 POPUP_SIZE{240, 120};
constexpr int POPUP_FONT_SIZE = 96;
constexpr Color POPUP_COLOR{1, 0.85f, 0.2f, 1};
// The share of its time a "+1" stays fully there before it starts to fade.
constexpr float POPUP_HOLD = 0.3f;

}  // namespace

void ScorePopup::Start() {
    Frog::JumpSucceed.Add(this, &ScorePopup::OnFrogJumpSucceed);
}

void ScorePopup::OnDestroy() {
    Frog::JumpSucceed.Remove(this, &ScorePopup::OnFrogJumpSucceed);
}

void ScorePopup::OnFrogJumpSucceed(Object*, const EventArgs*) {
    if (!layer) {
        return;
    }
    GameObject& object = GameObject::Create("ScorePopup");
    object.GetTransform().SetParent(&layer->GetTransform(), false);
    auto& rect = object.AddComponent<RectTransform>();
    // With both anchors at zero, the offsets set in Place count from the layer's lower-left
    // corner, the origin LayerPointOf uses.
    rect.anchorMin = rect.anchorMax = {0, 0};
    auto& text = object.AddComponent<Text>();
    text.text = TEXT;
    text.fontSize = POPUP_FONT_SIZE;
    text.alignment = TextAlignment::MiddleCenter;
    text.color = POPUP_COLOR;
    _popups.push_back({&object, Time::Now()});
    Place(_popups.back(), 0);
}

void ScorePopup::Update() {
    float now = Time::Now();
    std::erase_if(_popups, [&](const Popup& popup) {
        float progress = (now - popup.startTime) / SECONDS;
        // If the object is already gone, only its record is left to drop.
        if (!popup.object || progress >= 1) {
            if (popup.object) {
                Destroy(*popup.object);
            }
            return true;
        }
        Place(popup, progress);
        return false;
    });
}

void ScorePopup::Place(const Popup& popup, float progress) const {
    auto* rect = popup.object->GetComponent<RectTransform>();
    auto* text = popup.object->GetComponent<Text>();
    std::optional<Vector2> foot;
    if (frog) {
        foot = LayerPointOf(frog->GetTransform().Position() + Vector3{0, HEIGHT_OVER_FROG, 0});
    }
    // Out of view, it is not drawn at all.
    text->SetEnabled(foot.has_value());
    // Its time runs on while hidden, so it comes back further along its rise.
    if (!foot) {
        return;
    }
    // Quick at first, slowing as it goes.
    float rise = RISE * std::sin(progress * std::numbers::pi_v<float> / 2);
    Vector2 center = *foot + Vector2{0, rise};
    rect->offsetMin = center - POPUP_SIZE * 0.5f;
    rect->offsetMax = center + POPUP_SIZE * 0.5f;
    // Clamped to full until POPUP_HOLD, then falling evenly: at progress 0.65 it is 0.35 / 0.7, or
    // half.
    text->color.a = std::clamp((1 - progress) / (1 - POPUP_HOLD), 0.0f, 1.0f);
}

std::optional<Vector2> ScorePopup::LayerPointOf(Vector3 world) const {
    Canvas* canvas = layer ? layer->FindCanvas() : nullptr;
    if (!camera || canvas == nullptr) {
        return std::nullopt;
    }
    // The renderer's perspective: a vertical field of view over the whole screen.
    const Transform& eye = camera->GetTransform();
    // The point in the camera's own axes, with z as the distance ahead.
    Vector3 view = eye.Rotation().Inverse() * (world - eye.Position());
    Vector2 screen = canvas->ScreenSize();
    if (view.z <= camera->nearClipPlane || screen.x <= 0 || screen.y <= 0) {
        return std::nullopt;
    }
    // Dividing by 360 halves the angle and turns degrees into radians: a field of 60 gives tan
    // 30°, so about 1.73.
    float focal = 1 / std::tan(camera->fieldOfView * std::numbers::pi_v<float> / 360);
    // The field of view is vertical, so x is narrowed by height over width: 0.5625 at 1920 by
    // 1080.
    Vector2 ndc{focal * screen.y / screen.x * view.x / view.z, focal * view.y / view.z};
    Vector2 pixels{(ndc.x + 1) / 2 * screen.x, (ndc.y + 1) / 2 * screen.y};
    return pixels * (1 / canvas->ScaleFactor()) - layer->LayoutRect().Min();
}

}  // namespace frogjump::gameplay
