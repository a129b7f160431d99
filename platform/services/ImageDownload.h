#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// Fetches an image by URL (http or https only) on a worker thread and decodes it (PNG, JPEG,
// BMP, GIF) when it is at most 1024x1024; the task resumes on the main thread and fails with a
// clear message when the address, the transfer or the image is bad or too large.
Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url);

}  // namespace frogjump::platform
