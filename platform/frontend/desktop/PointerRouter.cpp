#include "platform/frontend/desktop/PointerRouter.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::platform {

namespace {

// How far a press moves before it drags a scroll view instead of pressing what lies under it.
constexpr float DRAG_THRESHOLD_PIXELS = 12;

InputField* FieldAbove(GameObject& hit, const Canvas& canvas) {
    for (Transform* node = &hit.GetTransform(); node != &canvas.GetTransform() && node != nullptr;
         node = node->Parent()) {
        if (InputField* field = node->GetGameObject().GetComponent<InputField>();
            field != nullptr && field->IsActiveAndEnabled()) {
            return field;
        }
    }
    return nullptr;
}

}  // namespace

PointerRouter::Target PointerRouter::TargetAt(Vector2 position,
                                              const std::vector<Canvas*>& canvases) {
    for (Canvas* canvas : canvases) {
        GameObject* hit = canvas->HitTest(position);
        if (hit == nullptr) {
            continue;
        }
        // The topmost drawn element decides, even when it is no control: a panel over a
        // button hides that button.
        return {canvas->SelectableAt(position), FieldAbove(*hit, *canvas),
                canvas->ScrollRectAt(position)};
    }
    return {};
}

void PointerRouter::Press(Vector2 position, const std::vector<Canvas*>& canvases) {
    if (_owner != Owner::None) {
        return;  // a second button or finger while the first is held
    }
    Target target = TargetAt(position, canvases);
    _focused = target.field;
    if (target.control != nullptr || target.field != nullptr || target.scroll != nullptr) {
        _owner = Owner::Ui;
        _pressed = target.control;
        _scroll = target.scroll;
        _pressPosition = position;
        _dragPosition = position;
        _dragging = false;
        return;
    }
    _owner = Owner::Game;
    _gameEvents.push_back({PointerEvent::Kind::Down, position});
}

void PointerRouter::Release(Vector2 position, const std::vector<Canvas*>& canvases) {
    Owner owner = _owner;
    _owner = Owner::None;
    if (owner == Owner::Game) {
        _gameEvents.push_back({PointerEvent::Kind::Up, position});
        return;
    }
    Selectable* pressed = _pressed.Get();
    _pressed = nullptr;
    _scroll = nullptr;
    _dragging = false;
    if (owner == Owner::Ui && pressed != nullptr &&
        TargetAt(position, canvases).control == pressed) {
        pressed->Click();
    }
}

void PointerRouter::Move(Vector2 position, const std::vector<Canvas*>& canvases) {
    _hovered = TargetAt(position, canvases).control;
    if (_owner == Owner::Ui && _scroll) {
        Drag(position);
    }
}

void PointerRouter::Drag(Vector2 position) {
    if (!_dragging && std::hypot(position.x - _pressPosition.x, position.y - _pressPosition.y) <
                          DRAG_THRESHOLD_PIXELS) {
        return;
    }
    // A press that drags is no press of the control under it.
    _dragging = true;
    _pressed = nullptr;
    const Canvas* canvas = _scroll->GetComponent<RectTransform>()->FindCanvas();
    float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    // The content follows the pointer: moving up shows what lies further down.
    _scroll->ScrollBy((position.y - _dragPosition.y) / scale);
    _dragPosition = position;
}

void PointerRouter::Wheel(Vector2 position, float notches, const std::vector<Canvas*>& canvases) {
    if (ScrollRect* scroll = TargetAt(position, canvases).scroll) {
        scroll->ScrollBy(-notches * scroll->scrollSensitivity);
    }
}

std::vector<PointerEvent> PointerRouter::TakeGameEvents() {
    std::vector<PointerEvent> events;
    events.swap(_gameEvents);
    return events;
}

Selectable* PointerRouter::Pressed() const {
    Selectable* pressed = _pressed.Get();
    return pressed != nullptr && pressed == _hovered.Get() ? pressed : nullptr;
}

}  // namespace frogjump::platform
