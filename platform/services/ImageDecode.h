#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// Decodes a downloaded image (PNG, JPEG, BMP, GIF) into a texture, bottom row first. Fails
// with a message naming `url` when the bytes are no image.
std::shared_ptr<const Texture2D> DecodeImage(const unsigned char* bytes, std::size_t size,
                                             const std::string& url);

}  // namespace frogjump::platform
