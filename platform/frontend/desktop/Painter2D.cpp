/*
 * Records quads as vertices in one list, split into batches by texture and clip, and sends them to
 * the GPU in Submit. Begin starts a frame and keeps the one before it, which SameAsLastFrame
 * compares with the new one to tell whether anything changed. Draw and SetClip belong between
 * Begin and that comparison, since recording order is drawing order and a clip applies to the
 * quads that follow it. No GL call is made while recording.
 */
#include "platform/frontend/desktop/Painter2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace frogjump::platform {

namespace {

// Maps pixels to the range -1 to 1: on a screen 800 wide, x = 600 becomes 0.75 * 2 - 1 = 0.5. The
// origin stays at the lower left, so y needs no flip.
constexpr const char* VERTEX_SHADER = R"(#version 330 core
uniform vec2 uScreen;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

constexpr const char* FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace

Painter2D::Painter2D() : _program(std::make_unique<ShaderProgram>(VERTEX_SHADER, FRAGMENT_SHADER)) {
    glGenVertexArrays(1, &_vertexArray);
    glGenBuffers(1, &_vertexBuffer);
    // The vertex array remembers the layout and the buffer each attribute reads, so Submit only
    // has to bind it.
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    for (GLuint attribute = 0; attribute < 3; ++attribute) {
        glEnableVertexAttribArray(attribute);
    }
    glBindVertexArray(0);
}

Painter2D::~Painter2D() {
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteVertexArrays(1, &_vertexArray);
}

Quad Painter2D::Corners(const Rect& rect) {
    return {
        {rect.Min(), {rect.x, rect.y + rect.height}, rect.Max(), {rect.x + rect.width, rect.y}}};
}

// Adds shares of the bottom and left edges to the lower-left corner. The upper-right corner is not
// read, so the quad must be a parallelogram; (0.5, 0.5) gives its centre.
Vector2 Painter2D::PointIn(const Quad& quad, float fx, float fy) {
    return quad[0] + (quad[3] - quad[0]) * fx + (quad[1] - quad[0]) * fy;
}

void Painter2D::Begin(Vector2 screenPixels, GLuint white) {
    _white = white;
    // To be called once per recorded frame: a second call would make the unfinished frame the one
    // to compare with. The move avoids copying the vertices, and the assignment below gives the
    // moved-from frame a known empty state.
    _previous = std::move(_frame);
    _frame = {};
    _frame.screen = screenPixels;
}

void Painter2D::Draw(const Quad& corners, const Quad& uv, Color color, GLuint texture) {
    // Compared with the last batch alone, since merging into an earlier one would change what lies
    // on top. Textures A, A, B, A make three batches.
    if (_frame.batches.empty() || _frame.batches.back().texture != texture ||
        _frame.batches.back().clip != _clip) {
        _frame.batches.push_back({texture, _clip, _frame.vertices.size(), 0});
    }
    // Two triangles: lower-left, upper-left, upper-right and lower-left, upper-right,
    // lower-right.
    for (int corner : {0, 1, 2, 0, 2, 3}) {
        _frame.vertices.push_back({corners[corner].x, corners[corner].y, uv[corner].x, uv[corner].y,
                                   color.r, color.g, color.b, color.a});
    }
    _frame.batches.back().count += 6;
}

void Painter2D::SetClip(const std::optional<Rect>& pixels) {
    if (!pixels) {
        _clip.reset();
        return;
    }
    // Rounds outwards so that partly covered pixels stay visible: x = 10.4 with width 5.2 gives
    // left 10 and right 16, so 6 pixels.
    int left = static_cast<int>(std::floor(pixels->x));
    int bottom = static_cast<int>(std::floor(pixels->y));
    int right = static_cast<int>(std::ceil(pixels->x + pixels->width));
    int top = static_cast<int>(std::ceil(pixels->y + pixels->height));
    // glScissor rejects negative sizes, so an inverted rectangle becomes an empty one that hides
    // everything.
    _clip = Scissor{left, bottom, std::max(right - left, 0), std::max(top - bottom, 0)};
}

bool Painter2D::SameAsLastFrame() const {
    // Textures are compared by GL name, not by their pixels.
    return _frame == _previous;
}

void Painter2D::Submit() {
    _clip.reset();
    if (_frame.vertices.empty()) {
        return;
    }
    _program->Use();
    glUniform2f(_program->Uniform("uScreen"), _frame.screen.x, _frame.screen.y);
    glUniform1i(_program->Uniform("uTexture"), 0);
    // Order alone decides what covers what, and a mirrored quad must not be culled.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_vertexArray);
    glActiveTexture(GL_TEXTURE0);
    // Binding the vertex array does not bind this target, which the upload below writes to.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_frame.vertices.size() * sizeof(Vertex)),
                 _frame.vertices.data(), GL_STREAM_DRAW);
    for (const Batch& batch : _frame.batches) {
        if (batch.clip) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(batch.clip->x, batch.clip->y, batch.clip->width, batch.clip->height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first),
                     static_cast<GLsizei>(batch.count));
    }
    // A scissor left on would also limit later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace frogjump::platform
