#pragma once

#include <epoxy/gl.h>

#include <string>

namespace frogjump::platform {

// A linked GLSL program. Fails with the compiler's or linker's log when a shader is wrong.
class ShaderProgram {
  public:
    ShaderProgram(const char* vertexSource, const char* fragmentSource);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void Use() const { glUseProgram(_program); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(_program, name); }

  private:
    GLuint _program;
};

}  // namespace frogjump::platform
