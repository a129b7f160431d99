/*
 * Walks a canvas's tree depth first and turns elements into textured quads for the painter.
 * DrawElement computes an element's screen corners and its unscaled pixel size, draws its image,
 * text and input field in that order, then recurses into its children. Text is laid out in the
 * unscaled pixels and mapped onto the corners by Part, which is how it follows rotation and scale.
 * The current clip is kept in _clip, narrowed on entering a scroll view and put back on leaving
 * it.
 */
#include "platform/frontend/desktop/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/frontend/desktop/TextEditBuffer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

namespace frogjump::platform {

namespace {

constexpr Color FIELD_TEXT{0.15f, 0.15f, 0.18f, 1};
constexpr Color COMPOSITION_TEXT{0.2f, 0.35f, 0.8f, 1};

Color Tinted(Color color, float brightness, float alpha) {
    return {color.r * brightness, color.g * brightness, color.b * brightness, color.a * alpha};
}

// The tint of a control's own graphic: slightly darker under the pointer, darker while held
// down, faded when it cannot be used.
Color ControlLook(Color color, const Selectable& control, const UiLooks& looks) {
    // The order of the tests decides: a control that cannot be used looks faded even while
    // pressed, and pressed wins over hovered.
    if (!control.IsInteractable()) {
        return Tinted(color, 0.78f, 0.5f);
    }
    if (&control == looks.pressed) {
        return Tinted(color, 0.78f, 1);
    }
    if (&control == looks.hovered) {
        return Tinted(color, 0.94f, 1);
    }
    return color;
}

// Turns the sprite's pixel rectangle into fractions of its texture. A 32x32 sprite at (64, 32) in
// a 256x128 texture gives x 0.25, y 0.25, width 0.125 and height 0.25.
Quad SpriteUv(const Sprite& sprite) {
    Rect r = sprite.TextureRect();
    float width = static_cast<float>(sprite.Texture()->Width());
    float height = static_cast<float>(sprite.Texture()->Height());
    return Painter2D::Corners({r.x / width, r.y / height, r.width / width, r.height / height});
}

// Where a block of `size` sits in an area of `area` pixels, from the area's lower-left corner.
Vector2 AlignedOffset(Vector2 area, Vector2 size, TextAlignment alignment) {
    // Relies on the enum running row by row from the upper left. Value 5 is column 2, row 1: an
    // 80x20 block in a 200x100 area then sits at (120, 40).
    int index = static_cast<int>(alignment);
    int column = index % 3;  // left, centre, right
    int row = index / 3;     // upper, middle, lower
    float x = column == 0 ? 0 : column == 1 ? (area.x - size.x) / 2 : area.x - size.x;
    float y = row == 0 ? area.y - size.y : row == 1 ? (area.y - size.y) / 2 : 0;
    // Whole offsets keep glyphs from landing on half pixels of the area when the leftover space is
    // odd.
    return {std::round(x), std::round(y)};
}

// The part of `area` covered by `part`, given in the area's unscaled pixels from its lower-left
// corner; it turns and scales with the area.
Quad Part(const Quad& area, Vector2 areaPixels, const Rect& part) {
    // The area's size must not be zero. A part at x 50 and 20 wide in an area of 200 spans the
    // fractions 0.25 to 0.35.
    float left = part.x / areaPixels.x;
    float bottom = part.y / areaPixels.y;
    float right = (part.x + part.width) / areaPixels.x;
    float top = (part.y + part.height) / areaPixels.y;
    // Corners go lower left, upper left, upper right, lower right; texture coordinates have to
    // follow the same order.
    return {Painter2D::PointIn(area, left, bottom), Painter2D::PointIn(area, left, top),
            Painter2D::PointIn(area, right, top), Painter2D::PointIn(area, right, bottom)};
}

// The upright rectangle around a quad.
Rect Bounds(const Quad& corners) {
    float left = corners[0].x;
    float right = corners[0].x;
    float bottom = corners[0].y;
    float top = corners[0].y;
    for (const Vector2& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        bottom = std::min(bottom, corner.y);
        top = std::max(top, corner.y);
    }
    return {left, bottom, right - left, top - bottom};
}

// No other rectangle means no limit. Rectangles that do not meet give a zero size instead of a
// negative one: spans 0 to 100 and 150 to 250 give width 0.
Rect Intersection(const Rect& rect, const std::optional<Rect>& other) {
    if (!other) {
        return rect;
    }
    float left = std::max(rect.x, other->x);
    float bottom = std::max(rect.y, other->y);
    float right = std::min(rect.x + rect.width, other->x + other->width);
    float top = std::min(rect.y + rect.height, other->y + other->height);
    return {left, bottom, std::max(right - left, 0.0f), std::max(top - bottom, 0.0f)};
}

}  // namespace

UiRenderer::UiRenderer(Painter2D& painter, GpuTextureCache& textures, TextCache& texts)
    : _painter(painter), _textures(textures), _texts(texts) {}

void UiRenderer::Draw(const Canvas& canvas, const UiLooks& looks) {
    for (Transform* child : canvas.GetTransform().Children()) {
        DrawElement(child->GetGameObject(), canvas, looks);
    }
}

void UiRenderer::DrawElement(GameObject& object, const Canvas& canvas, const UiLooks& looks) {
    const auto* rectTransform = object.GetComponent<RectTransform>();
    // Testing the object's own flag is enough below the canvas, because returning here also skips
    // the whole subtree. An element without a RectTransform hides its children in the same way.
    if (!object.IsActiveSelf() || rectTransform == nullptr) {
        return;
    }
    Quad corners = rectTransform->ScreenCorners();
    Vector2 pixels = rectTransform->Size() * canvas.ScaleFactor();
    const auto* control = object.GetComponent<Selectable>();
    // A disabled image hides just itself; the element's children are still drawn, unlike those of
    // an inactive object.
    if (const auto* image = object.GetComponent<Image>();
        image != nullptr && image->IsActiveAndEnabled()) {
        // The control is looked up on this same object, so a label in a child object keeps its own
        // colour.
        Color color = control ? ControlLook(image->color, *control, looks) : image->color;
        if (image->sprite != nullptr) {
            _painter.Draw(corners, SpriteUv(*image->sprite), color,
                          _textures.Get(image->sprite->Texture()));
        } else {
            // Without a sprite the white texture gives a plain rectangle in the image's colour.
            _painter.Draw(corners, Painter2D::BottomUpUv(), color, _textures.White());
        }
    }
    if (const auto* text = object.GetComponent<Text>();
        text != nullptr && text->IsActiveAndEnabled()) {
        Color color = control ? ControlLook(text->color, *control, looks) : text->color;
        // Rasterizing at the final size avoids stretching the glyphs: font size 40 at canvas scale
        // 0.5 is drawn at 20 pixels.
        int pixelSize = static_cast<int>(std::lround(text->fontSize * canvas.ScaleFactor()));
        DrawText(text->text, pixelSize, corners, pixels, text->alignment, color, true);
    }
    if (const auto* field = object.GetComponent<InputField>();
        field != nullptr && field->IsActiveAndEnabled()) {
        DrawField(*field, corners, pixels, looks);
    }
    // A scroll view's children show only inside it (and inside any view around it).
    std::optional<Rect> outerClip = _clip;
    bool clips = object.GetComponent<ScrollRect>() != nullptr;
    if (clips) {
        // The clip is upright, so a turned scroll view clips to the box around it, not to its
        // slanted edges.
        _clip = Intersection(Bounds(corners), outerClip);
        _painter.SetClip(_clip);
    }
    for (Transform* child : object.GetTransform().Children()) {
        DrawElement(child->GetGameObject(), canvas, looks);
    }
    if (clips) {
        // Without this, siblings drawn after the scroll view would be cut to it as well.
        _clip = outerClip;
        _painter.SetClip(_clip);
    }
}

void UiRenderer::DrawField(const InputField& field, const Quad& corners, Vector2 pixels,
                           const UiLooks& looks) {
    if (pixels.x <= 0 || pixels.y <= 0) {
        return;
    }
    // The edit buffer stands in for the field's own text while it is being typed into; other
    // fields show what they store.
    bool focused = &field == looks.focused && looks.editing != nullptr;
    const std::string& text = focused ? looks.editing->Text() : field.text;
    int pixelSize = static_cast<int>(pixels.y * 0.5f);
    float padding = std::round(pixels.y * 0.25f);
    const RenderedText& committed = _texts.Get(text, pixelSize, 0);
    // The font size is the lower bound, so the caret keeps its height when the field is empty.
    float lineHeight = static_cast<float>(std::max(committed.height, pixelSize));
    // Despite its name this is the lower edge of the text block, not the line the glyphs stand on.
    float baseline = std::round((pixels.y - lineHeight) / 2);
    DrawRendered(committed, corners, pixels, {padding, baseline}, FIELD_TEXT);
    if (!focused) {
        return;
    }
    // The x where the next piece begins. With padding 15, 80 pixels of text and a composition of
    // 24, it goes from 95 to 119 and the caret covers 120 to 122.
    float end = padding + static_cast<float>(committed.width);
    const RenderedText& composing = _texts.Get(looks.editing->Composition(), pixelSize, 0);
    DrawRendered(composing, corners, pixels, {end, baseline}, COMPOSITION_TEXT);
    if (composing.width > 0) {
        // The composition is underlined, as IMEs show it.
        float width = static_cast<float>(composing.width);
        Quad underline = Part(corners, pixels, {end, baseline, width, 2});
        _painter.Draw(underline, Painter2D::BottomUpUv(), COMPOSITION_TEXT, _textures.White());
        end += width;
    }
    Quad caret = Part(corners, pixels, {end + 1, baseline, 2, lineHeight});
    _painter.Draw(caret, Painter2D::BottomUpUv(), FIELD_TEXT, _textures.White());
}

void UiRenderer::DrawText(const std::string& text, int pixelSize, const Quad& area,
                          Vector2 areaPixels, TextAlignment alignment, Color color, bool wrap) {
    int wrapWidth = wrap ? static_cast<int>(areaPixels.x) : 0;
    const RenderedText& rendered = _texts.Get(text, pixelSize, wrapWidth);
    Vector2 size{static_cast<float>(rendered.width), static_cast<float>(rendered.height)};
    DrawRendered(rendered, area, areaPixels, AlignedOffset(areaPixels, size, alignment), color);
}

int UiRenderer::TextWidth(const std::string& text, int pixelSize) {
    // Measured without wrapping, through the same cache that drawing uses.
    return _texts.Get(text, pixelSize, 0).width;
}

void UiRenderer::DrawRendered(const RenderedText& rendered, const Quad& area, Vector2 areaPixels,
                              Vector2 offset, Color color) {
    // Texture 0 is OpenGL's "no texture", so there is nothing to draw; an area without size would
    // make Part divide by zero.
    if (rendered.texture == 0 || areaPixels.x <= 0 || areaPixels.y <= 0) {
        return;
    }
    Quad corners = Part(area, areaPixels,
                        {offset.x, offset.y, static_cast<float>(rendered.width),
                         static_cast<float>(rendered.height)});
    // Rasterized text has its top row first, unlike the sprites and plain rectangles above, so it
    // needs the flipped coordinates.
    _painter.Draw(corners, Painter2D::TopDownUv(), color, rendered.texture);
}

}  // namespace frogjump::platform
