#pragma once

#include <optional>
#include <string>

#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/frontend/desktop/Painter2D.h"
#include "platform/frontend/desktop/TextCache.h"
#include "platform/ui/Text.h"

namespace frogjump::platform {

class Canvas;
class GameObject;
class InputField;
class Selectable;
class TextEditBuffer;

// The pointer's effect on how controls look in this frame.
struct UiLooks {
    const Selectable* hovered = nullptr;
    const Selectable* pressed = nullptr;
    // The field being typed into and what it holds, composition included.
    const InputField* focused = nullptr;
    const TextEditBuffer* editing = nullptr;
};

// Draws UI trees: each element's image or text in its rectangle as laid out and placed, a
// parent before its children and children in sibling order, so later siblings lie on top.
// Controls are tinted while hovered or pressed and greyed when not interactable. A scroll view's
// children are clipped to its rectangle.
class UiRenderer {
  public:
    UiRenderer(Painter2D& painter, GpuTextureCache& textures, TextCache& texts);

    void Draw(const Canvas& canvas, const UiLooks& looks);

    // Draws `text` in `area` (screen corners) whose unscaled size is `areaPixels`. The font
    // size is in those unscaled pixels; a turned or scaled area turns and scales the text.
    void DrawText(const std::string& text, int pixelSize, const Quad& area, Vector2 areaPixels,
                  TextAlignment alignment, Color color, bool wrap);
    // The width in pixels `text` takes at this size.
    int TextWidth(const std::string& text, int pixelSize);

  private:
    void DrawElement(GameObject& object, const Canvas& canvas, const UiLooks& looks);
    void DrawField(const InputField& field, const Quad& corners, Vector2 pixels,
                   const UiLooks& looks);
    void DrawRendered(const RenderedText& rendered, const Quad& area, Vector2 areaPixels,
                      Vector2 offset, Color color);

    Painter2D& _painter;
    GpuTextureCache& _textures;
    TextCache& _texts;
    // Where the element being drawn may show, inside scroll views; none outside them.
    std::optional<Rect> _clip;
};

}  // namespace frogjump::platform
