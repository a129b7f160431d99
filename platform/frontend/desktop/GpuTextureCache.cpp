/*
 * Keeps one GL texture per Texture2D, uploaded when Get first meets it and found by address
 * afterwards. An entry holds a weak reference, so the cache keeps no texture alive and can tell a
 * reused address from the texture that was there before. Constructor, destructor, Get and Purge
 * all call GL, so the context must be current for each of them.
 */
#include "platform/frontend/desktop/GpuTextureCache.h"

#include <array>

namespace frogjump::platform {

GpuTextureCache::GpuTextureCache() {
    constexpr std::array<std::uint8_t, 4> WHITE{255, 255, 255, 255};
    _white = Upload(1, 1, WHITE.data(), 1);
}

GpuTextureCache::~GpuTextureCache() {
    for (auto& [key, entry] : _entries) {
        glDeleteTextures(1, &entry.name);
    }
    glDeleteTextures(1, &_white);
}

GLuint GpuTextureCache::Upload(int width, int height, const std::uint8_t* rgba, int rowPixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Lets the rows be part of a wider image; set back to 0 below, so that later uploads elsewhere
    // read tightly packed rows again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without them the
    // texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// The texture must not be null, as a miss reads its size and pixels. A miss also leaves the new
// texture bound to the active unit.
GLuint GpuTextureCache::Get(const std::shared_ptr<const Texture2D>& texture) {
    auto found = _entries.find(texture.get());
    if (found != _entries.end()) {
        if (found->second.texture.lock() == texture) {
            return found->second.name;
        }
        // A new texture at the address of one that is gone.
        glDeleteTextures(1, &found->second.name);
        _entries.erase(found);
    }
    GLuint name =
        Upload(texture->Width(), texture->Height(), texture->Pixels().data(), texture->Width());
    _entries.emplace(texture.get(), Entry{texture, name});
    return name;
}

void GpuTextureCache::Purge() {
    std::erase_if(_entries, [](auto& item) {
        if (!item.second.texture.expired()) {
            return false;
        }
        glDeleteTextures(1, &item.second.name);
        return true;
    });
}

}  // namespace frogjump::platform
