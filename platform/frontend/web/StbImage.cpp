// The native build links Debian's compiled stb; the browser build compiles the decoder here.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>
