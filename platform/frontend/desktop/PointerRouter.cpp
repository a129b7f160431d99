#include "platform/frontend/desktop/PointerRouter.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

namespace {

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
        return {canvas->SelectableAt(position), FieldAbove(*hit, *canvas)};
    }
    return {};
}

void PointerRouter::Press(Vector2 position, const std::vector<Canvas*>& canvases) {
    if (_owner != Owner::None) {
        return;  // a second button or finger while the first is held
    }
    Target target = TargetAt(position, canvases);
    _focused = target.field;
    if (target.control != nullptr || target.field != nullptr) {
        _owner = Owner::Ui;
        _pressed = target.control;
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
    if (owner == Owner::Ui && pressed != nullptr &&
        TargetAt(position, canvases).control == pressed) {
        pressed->Click();
    }
}

void PointerRouter::Move(Vector2 position, const std::vector<Canvas*>& canvases) {
    _hovered = TargetAt(position, canvases).control;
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
