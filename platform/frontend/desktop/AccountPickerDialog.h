#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/desktop/Painter2D.h"
#include "platform/frontend/desktop/TextEditBuffer.h"

namespace frogjump::platform {

class UiRenderer;

// The interactive sign-in dialog: a list of the accounts already known on this computer, one
// tap to choose one, or a field to type a new display name and confirm it. Done once a name was
// chosen or the dialog was cancelled. Layout is in screen pixels from the lower-left corner.
class AccountPickerDialog {
  public:
    static constexpr size_t MAX_NAME_LENGTH = 32;
    // Rows beyond these are left out; the newest accounts come first in the caller's list.
    static constexpr int MAX_ROWS = 6;

    explicit AccountPickerDialog(std::vector<std::string> knownAccounts);

    bool IsDone() const { return _done; }
    // The chosen name once done; none when cancelled.
    const std::optional<std::string>& Choice() const { return _choice; }
    int RowCount() const;

    Rect RowRect(int row, Vector2 screen) const;
    Rect FieldRect(Vector2 screen) const;
    Rect ConfirmRect(Vector2 screen) const;
    Rect CancelRect(Vector2 screen) const;

    void Press(Vector2 position, Vector2 screen);
    void Release(Vector2 position, Vector2 screen);
    void Type(std::string_view utf8) { _name.Insert(utf8); }
    void Compose(std::string utf8) { _name.SetComposition(std::move(utf8)); }
    void Backspace() { _name.Backspace(); }
    // Takes the typed name; does nothing while it is blank.
    void Confirm();
    void Cancel();

    void Draw(Painter2D& painter, UiRenderer& ui, Vector2 screen) const;

  private:
    // What a press landed on: a row index, or one of these.
    enum Target { NOTHING = -1, FIELD = -2, CONFIRM = -3, CANCEL = -4 };
    int TargetAt(Vector2 position, Vector2 screen) const;
    Rect Panel(Vector2 screen) const;
    void Finish(std::optional<std::string> choice);

    std::vector<std::string> _accounts;
    TextEditBuffer _name{{}, MAX_NAME_LENGTH};
    int _pressed = NOTHING;
    bool _done = false;
    std::optional<std::string> _choice;
};

}  // namespace frogjump::platform
