#pragma once

#include <vector>

#include "platform/engine/Ref.h"
#include "platform/services/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"

namespace frogjump::platform {

class Canvas;

// Decides who gets each press of the primary pointer. A press that lands on a control (a
// button or toggle) or an input field belongs to the UI: neither it nor its release reaches the
// game, and the control is clicked when the release lands on it again. Every other press goes
// to the game through Input, and so does its release, wherever it lands. Positions are screen
// pixels from the lower-left corner; canvases are given topmost first.
class PointerRouter {
  public:
    void Press(Vector2 position, const std::vector<Canvas*>& canvases);
    void Release(Vector2 position, const std::vector<Canvas*>& canvases);
    void Move(Vector2 position, const std::vector<Canvas*>& canvases);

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
    };
    static Target TargetAt(Vector2 position, const std::vector<Canvas*>& canvases);

    Owner _owner = Owner::None;
    Ref<Selectable> _pressed;
    Ref<Selectable> _hovered;
    Ref<InputField> _focused;
    std::vector<PointerEvent> _gameEvents;
};

}  // namespace frogjump::platform
