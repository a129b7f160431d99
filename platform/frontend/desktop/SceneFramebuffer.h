#pragma once

#include <epoxy/gl.h>

#include <memory>

#include "platform/frontend/desktop/ShaderProgram.h"
#include "platform/math/Vector2.h"

namespace frogjump::platform {

// An offscreen picture of the 3D view at fewer pixels than the screen, stretched over the whole
// screen before the UI is drawn on it: the scene costs less to draw while the UI and its text
// keep the screen's own resolution.
class SceneFramebuffer {
  public:
    // Needs the GL context current.
    SceneFramebuffer();
    ~SceneFramebuffer();
    SceneFramebuffer(const SceneFramebuffer&) = delete;
    SceneFramebuffer& operator=(const SceneFramebuffer&) = delete;

    // Makes the picture `pixels` large (whole pixels, at least one) if it is not already.
    void Resize(Vector2 pixels);
    Vector2 Pixels() const { return _pixels; }

    // Drawing goes to the picture until `Present` stretches it over the screen and hands
    // drawing back to the screen.
    void BeginDrawing() const;
    void Present(Vector2 screen) const;

  private:
    void Release();

    Vector2 _pixels{0, 0};
    GLuint _framebuffer = 0;
    GLuint _color = 0;
    GLuint _depth = 0;
    std::unique_ptr<ShaderProgram> _program;
    GLuint _vertexArray = 0;
};

}  // namespace frogjump::platform
