/*
 * Compiles a vertex and a fragment shader and links them into one program, throwing with the
 * driver's log if any step fails. Each failure path deletes the GL objects made so far, since a
 * throwing constructor gets no destructor call. A GL context must be current throughout.
 */
#include "platform/frontend/desktop/ShaderProgram.h"

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

namespace frogjump::platform {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
              : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero and is 0 when there is no log; the minimum
    // of one zeroed byte keeps the result a valid empty string.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
              : glGetShaderInfoLog(object, length, nullptr, log.data());
    return log.data();
}

// The shaders are written for OpenGL 3.3 core. WebGL 2 reads the same GLSL under the ES
// version line, with a default precision.
std::string ForThisGl(const char* source) {
#ifdef __EMSCRIPTEN__
    std::string text(source);
    const std::string desktopVersion = "#version 330 core";
    // The version line must be the very first characters of the source; with even a leading
    // newline the text passes through unchanged.
    if (text.starts_with(desktopVersion)) {
        text.replace(0, desktopVersion.size(), "#version 300 es\nprecision highp float;");
    }
    return text;
#else
    return source;
#endif
}

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    std::string text = ForThisGl(source);
    const char* glsl = text.c_str();
    glShaderSource(shader, 1, &glsl, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        // The log has to be read before the shader is deleted.
        std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error(fmt::format("{} shader does not compile: {}",
                                             kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                                             log));
    }
    return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(const char* vertexSource, const char* fragmentSource) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    _program = glCreateProgram();
    glAttachShader(_program, vertex);
    glAttachShader(_program, fragment);
    glLinkProgram(_program);
    // Deleting an attached shader only marks it; GL frees it once the program goes, so the
    // destructor has just the program to delete.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::string log = InfoLog(_program, true);
        glDeleteProgram(_program);
        throw std::runtime_error("shader program does not link: " + log);
    }
}

ShaderProgram::~ShaderProgram() {
    glDeleteProgram(_program);
}

}  // namespace frogjump::platform
