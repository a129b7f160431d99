#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/frontend/desktop/ShaderProgram.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"

namespace frogjump::platform {

// Corners of a quad in screen pixels from the lower-left corner of the window: lower-left,
// upper-left, upper-right, lower-right (the order RectTransform::ScreenCorners gives).
using Quad = std::array<Vector2, 4>;

// Draws textured, tinted quads over the whole window, in the order they are given, batching
// neighbours that share a texture. A frame's quads are recorded between Begin and Submit, so
// that the front end can tell a frame that looks exactly like the last one and skip drawing it.
class Painter2D {
  public:
    Painter2D();
    ~Painter2D();
    Painter2D(const Painter2D&) = delete;
    Painter2D& operator=(const Painter2D&) = delete;

    static Quad Corners(const Rect& rect);
    // Texture coordinates of a whole image stored bottom row first, and top row first.
    static Quad BottomUpUv() { return {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}; }
    static Quad TopDownUv() { return {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}; }
    // The point at fractions (fx, fy) of a quad that may be turned and scaled.
    static Vector2 PointIn(const Quad& quad, float fx, float fy);

    // Starts recording a frame.
    void Begin(Vector2 screenPixels, GLuint white);
    void Draw(const Quad& corners, const Quad& uv, Color color, GLuint texture);
    void Fill(const Rect& rect, Color color) { Draw(Corners(rect), BottomUpUv(), color, _white); }
    // Later quads show only inside `pixels` (screen pixels from the lower-left corner), or
    // everywhere again with none.
    void SetClip(const std::optional<Rect>& pixels);
    // Whether the frame recorded has exactly the quads, textures and clips of the one before.
    bool SameAsLastFrame() const;
    // Draws the frame recorded.
    void Submit();

  private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
        bool operator==(const Vertex&) const = default;
    };
    struct Scissor {
        int x, y, width, height;
        bool operator==(const Scissor&) const = default;
    };
    struct Batch {
        GLuint texture;
        std::optional<Scissor> clip;
        std::size_t first;
        std::size_t count;
        bool operator==(const Batch&) const = default;
    };
    struct Frame {
        Vector2 screen;
        std::vector<Vertex> vertices;
        std::vector<Batch> batches;
        bool operator==(const Frame&) const = default;
    };

    std::unique_ptr<ShaderProgram> _program;
    GLuint _vertexArray = 0;
    GLuint _vertexBuffer = 0;
    GLuint _white = 0;
    std::optional<Scissor> _clip;
    Frame _frame;
    Frame _previous;
};

}  // namespace frogjump::platform
