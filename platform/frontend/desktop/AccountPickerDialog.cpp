/*
 * Lays out, hit-tests and draws a chooser offering known accounts, a typed name and two buttons.
 * Rectangles are computed from the screen size on each use, so presses match the picture only if
 * both are given the same size. A press merely records its target, and the release acts if it
 * lands on the same one. Every outcome passes through Finish, where an empty choice means
 * cancelled.
 */
#include "platform/frontend/desktop/AccountPickerDialog.h"

#include <algorithm>
#include <cmath>

#include "platform/frontend/desktop/UiRenderer.h"

namespace frogjump::platform {

namespace {

constexpr Color SHADE{0, 0, 0, 0.55f};
constexpr Color PANEL{0.98f, 0.98f, 0.97f, 1};
constexpr Color ROW{0.9f, 0.93f, 0.97f, 1};
constexpr Color FIELD_BACKGROUND{1, 1, 1, 1};
constexpr Color FIELD_BORDER{0.6f, 0.6f, 0.65f, 1};
constexpr Color CONFIRM_BUTTON{0.2f, 0.6f, 0.3f, 1};
constexpr Color CANCEL_BUTTON{0.6f, 0.6f, 0.6f, 1};
constexpr Color INK{0.15f, 0.15f, 0.18f, 1};
constexpr Color HINT{0.55f, 0.55f, 0.58f, 1};
constexpr Color WHITE{1, 1, 1, 1};

// Strips spaces and tabs only, and blank text gives an empty string. For "  ab " the first kept
// index is 2 and the last 3, so the length is 2.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Rows and buttons are this many panel-width units high.
constexpr float LINE = 0.14f;
constexpr float GAP = 0.03f;

Color Pressed(Color color, bool pressed) {
    return pressed ? Color{color.r * 0.8f, color.g * 0.8f, color.b * 0.8f, color.a} : color;
}

}  // namespace

AccountPickerDialog::AccountPickerDialog(std::vector<std::string> knownAccounts)
    : _accounts(std::move(knownAccounts)) {}

// Drawing and hit-testing both go by this count, so accounts beyond MAX_ROWS are not shown, though
// their names can still be typed.
int AccountPickerDialog::RowCount() const {
    return std::min(static_cast<int>(_accounts.size()), MAX_ROWS);
}

Rect AccountPickerDialog::Panel(Vector2 screen) const {
    float width = std::round(screen.x * 0.84f);
    // Title, rows, hint, field, buttons, each a line with a gap below.
    int lines = RowCount() + 4;
    // With two rows there are 6 lines: 6 * 0.17 + 0.03 = 1.05 panel widths. A screen 1000 wide
    // gives a panel 840 wide and 882 high.
    float height = std::round(width * (lines * (LINE + GAP) + GAP));
    return {std::round((screen.x - width) / 2), std::round((screen.y - height) / 2), width, height};
}

Rect AccountPickerDialog::RowRect(int row, Vector2 screen) const {
    Rect panel = Panel(screen);
    float unit = panel.width;
    // Y grows upwards, so lines are counted down from the panel's top. Row -1 is the title, one
    // gap below the edge; row 0 starts 0.03 + 0.17 = 0.2 widths down.
    float top = panel.y + panel.height - unit * (GAP + (row + 1) * (LINE + GAP));
    return {panel.x + unit * GAP, top - unit * LINE, unit * (1 - 2 * GAP), unit * LINE};
}

Rect AccountPickerDialog::FieldRect(Vector2 screen) const {
    // Line RowCount() holds the hint, so the field is one further down and the buttons two.
    return RowRect(RowCount() + 1, screen);
}

Rect AccountPickerDialog::ConfirmRect(Vector2 screen) const {
    Rect line = RowRect(RowCount() + 2, screen);
    // Each button takes 48% of the line, leaving 4% between them.
    return {line.x + line.width * 0.52f, line.y, line.width * 0.48f, line.height};
}

Rect AccountPickerDialog::CancelRect(Vector2 screen) const {
    Rect line = RowRect(RowCount() + 2, screen);
    return {line.x, line.y, line.width * 0.48f, line.height};
}

int AccountPickerDialog::TargetAt(Vector2 position, Vector2 screen) const {
    for (int row = 0; row < RowCount(); ++row) {
        if (RowRect(row, screen).Contains(position)) {
            // Accounts answer with their own index. Release treats any target from 0 up as one, so
            // the named targets have to be negative.
            return row;
        }
    }
    if (FieldRect(screen).Contains(position)) {
        return FIELD;
    }
    if (ConfirmRect(screen).Contains(position)) {
        return CONFIRM;
    }
    return CancelRect(screen).Contains(position) ? CANCEL : NOTHING;
}

void AccountPickerDialog::Press(Vector2 position, Vector2 screen) {
    _pressed = TargetAt(position, screen);
}

void AccountPickerDialog::Release(Vector2 position, Vector2 screen) {
    int target = TargetAt(position, screen);
    int pressed = _pressed;
    // Cleared before the comparison, so the highlight also goes when the pointer was dragged off,
    // which cancels the press.
    _pressed = NOTHING;
    if (target != pressed) {
        return;
    }
    // The field and the empty areas match no branch: releasing there does nothing, and pressing
    // outside the panel does not close it.
    if (target >= 0) {
        Finish(_accounts[static_cast<size_t>(target)]);
    } else if (target == CONFIRM) {
        Confirm();
    } else if (target == CANCEL) {
        Cancel();
    }
}

void AccountPickerDialog::Confirm() {
    std::string name = Trimmed(_name.Text());
    // A blank name is ignored and the dialog stays open.
    if (!name.empty()) {
        Finish(std::move(name));
    }
}

void AccountPickerDialog::Cancel() {
    Finish(std::nullopt);
}

void AccountPickerDialog::Finish(std::optional<std::string> choice) {
    // The first outcome stands: a Cancel after a Confirm that took a name does not erase it.
    if (!_done) {
        _done = true;
        _choice = std::move(choice);
    }
}

void AccountPickerDialog::Draw(Painter2D& painter, UiRenderer& ui, Vector2 screen) const {
    painter.Fill({0, 0, screen.x, screen.y}, SHADE);
    Rect panel = Panel(screen);
    painter.Fill(panel, PANEL);
    // A panel 840 wide gives 840 * 0.14 * 0.42 = 49.39, cut to 49.
    int textSize = static_cast<int>(panel.width * LINE * 0.42f);
    auto label = [&](const std::string& text, const Rect& area, TextAlignment alignment,
                     Color color) {
        ui.DrawText(text, textSize, Painter2D::Corners(area), area.Size(), alignment, color, false);
    };
    Rect title = RowRect(-1, screen);
    label("选择账号登录", title, TextAlignment::MiddleCenter, INK);
    for (int row = 0; row < RowCount(); ++row) {
        Rect rect = RowRect(row, screen);
        painter.Fill(rect, Pressed(ROW, _pressed == row));
        label(_accounts[static_cast<size_t>(row)], rect, TextAlignment::MiddleCenter, INK);
    }
    label("或输入新的显示名称：", RowRect(RowCount(), screen), TextAlignment::MiddleLeft, HINT);
    Rect field = FieldRect(screen);
    // The border is what remains of this fill after the inner one, 2 pixels smaller on each side,
    // covers it.
    painter.Fill(field, FIELD_BORDER);
    Rect inner{field.x + 2, field.y + 2, field.width - 4, field.height - 4};
    painter.Fill(inner, FIELD_BACKGROUND);
    Rect textArea{inner.x + textSize * 0.5f, inner.y, inner.width - textSize, inner.height};
    // Composed text is shown before the caret mark, but Confirm and the button's colour count only
    // typed text.
    std::string shown = _name.Text() + _name.Composition() + "|";
    label(shown, textArea, TextAlignment::MiddleLeft, INK);
    Rect confirm = ConfirmRect(screen);
    // The same trimming as in Confirm, so the button is pale just when confirming would do
    // nothing.
    bool canConfirm = !Trimmed(_name.Text()).empty();
    Color confirmColor = canConfirm ? CONFIRM_BUTTON : Color{0.6f, 0.75f, 0.62f, 1};
    painter.Fill(confirm, Pressed(confirmColor, _pressed == CONFIRM));
    label("确定", confirm, TextAlignment::MiddleCenter, WHITE);
    Rect cancel = CancelRect(screen);
    painter.Fill(cancel, Pressed(CANCEL_BUTTON, _pressed == CANCEL));
    label("取消", cancel, TextAlignment::MiddleCenter, WHITE);
}

}  // namespace frogjump::platform
