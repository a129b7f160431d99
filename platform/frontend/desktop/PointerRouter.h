#pragma once

#include <vector>

#include "platform/engine/Ref.h"
#include "platform/services/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

namespace frogjump::platform {

class Canvas;

// Decides who gets each press of the primary pointer. A press that lands on a control (a
// button or toggle) or an input field belongs to the UI: neither it nor its release reaches the
// game, and the control is clicked when the release lands on it again. A press in a scroll view
// belongs to the UI too: once the pointer has moved a few pixels it drags the view, and its
// release clicks nothing. Every other press goes to the game through Input, and so does its
// release, wherever it lands. Positions are screen pixels from the lower-left corner; canvases
// are given topmost first.
class PointerRouter {
  public:
    void Press(Vector2 position, const std::vector<Canvas*>& canvases);
    void Release(Vector2 position, const std::vector<Canvas*>& canvases);
    void Move(Vector2 position, const std::vector<Canvas*>& canvases);
    // The mouse wheel turned by `notches` (positive: away from the player, up the list) with
    // the pointer at `position`.
    void Wheel(Vector2 position, float notches, const std::vector<Canvas*>& canvases);

    // The game's pointer changes since the last call.
    std::vector<PointerEvent> TakeGameEvents();

    // The control under the pointer, for its hover look.
    Selectable* Hovered() const { return _hovered.Get(); }
    // The control held down, while the pointer is still over it, for its pressed look.
    Selectable* Pressed() const;
    // The input field that receives typed text, if any.
    InputField* Focused() const { return _focused.Get(); }
    void ClearFocus() { _focused = nullptr; }

  private:
    enum class Owner { None, Game, Ui };

    struct Target {
        Selectable* control = nullptr;
        InputField* field = nullptr;
        ScrollRect* scroll = nullptr;
    };
    static Target TargetAt(Vector2 position, const std::vector<Canvas*>& canvases);
    void Drag(Vector2 position);

    Owner _owner = Owner::None;
    Ref<Selectable> _pressed;
    // The scroll view under the press, and the drag over it.
    Ref<ScrollRect> _scroll;
    Vector2 _pressPosition;
    Vector2 _dragPosition;
    bool _dragging = false;
    Ref<Selectable> _hovered;
    Ref<InputField> _focused;
    std::vector<PointerEvent> _gameEvents;
};

}  // namespace frogjump::platform
