/*
 * Owns an offscreen colour texture and depth buffer, and copies the colour to the screen with one
 * textured triangle. A frame calls Resize, then BeginDrawing, draws the scene, then calls Present.
 * Resize must succeed first: until then the framebuffer name is 0, which to GL is the screen
 * itself. The GL work here, the destructor's included, needs the context current.
 */
#include "platform/frontend/desktop/SceneFramebuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace frogjump::platform {

namespace {

// Vertices 0, 1 and 2 get the corners (0,0), (4,0) and (0,4), so positions (-1,-1), (3,-1) and
// (-1,3). The part inside the screen has uv from 0 to 1; the rest is clipped away.
constexpr const char* PRESENT_VERTEX_SHADER = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
    vUv = corner * 0.5;
    gl_Position = vec4(corner - 1.0, 0.0, 1.0);
}
)";

constexpr const char* PRESENT_FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D uPicture;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = texture(uPicture, vUv);
}
)";

}  // namespace

SceneFramebuffer::SceneFramebuffer()
    : _program(std::make_unique<ShaderProgram>(PRESENT_VERTEX_SHADER, PRESENT_FRAGMENT_SHADER)) {
    // The core profile draws nothing without a vertex array, even one with no attributes.
    glGenVertexArrays(1, &_vertexArray);
}

SceneFramebuffer::~SceneFramebuffer() {
    Release();
    glDeleteVertexArrays(1, &_vertexArray);
}

// GL ignores the name 0 when deleting, so this does nothing before the first Resize or when called
// twice.
void SceneFramebuffer::Release() {
    glDeleteFramebuffers(1, &_framebuffer);
    glDeleteTextures(1, &_color);
    glDeleteRenderbuffers(1, &_depth);
    _framebuffer = _color = _depth = 0;
    _pixels = {0, 0};
}

void SceneFramebuffer::Resize(Vector2 pixels) {
    // A request for 1279.6 by 0.2 becomes 1280 by 1; GL cannot render to a picture with no pixels.
    Vector2 whole{std::max(std::round(pixels.x), 1.0f), std::max(std::round(pixels.y), 1.0f)};
    if (_framebuffer != 0 && whole.x == _pixels.x && whole.y == _pixels.y) {
        return;
    }
    Release();
    auto width = static_cast<GLsizei>(whole.x);
    auto height = static_cast<GLsizei>(whole.y);
    glGenTextures(1, &_color);
    glBindTexture(GL_TEXTURE_2D, _color);
    // No alpha: the picture covers the screen, whatever the scene's blending left in alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter reads mipmaps, which this texture lacks; without this line it
    // would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the check, so that drawing is back on the screen even when this throws.
    // Release resets the size too, and the next call tries again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        throw std::runtime_error(fmt::format("no offscreen picture of {}x{} pixels (status {:#x})",
                                             width, height, static_cast<unsigned>(status)));
    }
    _pixels = whole;
}

// Leaves the viewport alone; SceneRenderer::Draw sets it from the size it is given.
void SceneFramebuffer::BeginDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
}

void SceneFramebuffer::Present(Vector2 screen) const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    // One triangle over the whole screen, its corners from the vertex number; no blending
    // and no depth, so each pixel is one texture read and one write.
    _program->Use();
    glUniform1i(_program->Uniform("uPicture"), 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // The triangle is wound counterclockwise, and SceneRenderer leaves clockwise as the front with
    // back faces culled, so culling would drop it.
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _color);
    glBindVertexArray(_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

}  // namespace frogjump::platform
