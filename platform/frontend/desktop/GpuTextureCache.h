#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// Textures uploaded to the GPU, one per Texture2D in use. Texture2D never changes, so an upload
// stays valid while its texture lives; entries of textures that are gone are freed by Purge.
class GpuTextureCache {
  public:
    GpuTextureCache();
    ~GpuTextureCache();
    GpuTextureCache(const GpuTextureCache&) = delete;
    GpuTextureCache& operator=(const GpuTextureCache&) = delete;

    GLuint Get(const std::shared_ptr<const Texture2D>& texture);
    // A 1×1 white texture, for plain colour fills.
    GLuint White() const { return _white; }
    void Purge();

    // Uploads 8-bit RGBA rows as stored (the first row at texture coordinate t = 0).
    static GLuint Upload(int width, int height, const std::uint8_t* rgba, int rowPixels);

  private:
    struct Entry {
        std::weak_ptr<const Texture2D> texture;
        GLuint name;
    };
    std::unordered_map<const Texture2D*, Entry> _entries;
    GLuint _white;
};

}  // namespace frogjump::platform
