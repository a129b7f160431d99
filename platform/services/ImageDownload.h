#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// Fetches an image by URL (http, https or file) on a worker thread and decodes it (PNG, JPEG,
// BMP, GIF); the task resumes on the main thread and fails with a clear message when the
// address, the transfer or the image is bad.
Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url);

}  // namespace frogjump::platform
