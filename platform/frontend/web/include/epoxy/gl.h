// The desktop renderer's files include libepoxy's OpenGL header. In the browser the same calls
// are WebGL 2's, which Emscripten declares as OpenGL ES 3.0.
#pragma once

#include <GLES3/gl3.h>
