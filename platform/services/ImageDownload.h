#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// Avatars are small; more than this is refused while it arrives, before it is all read.
inline constexpr std::size_t MAX_IMAGE_DOWNLOAD_BYTES = 2 * 1024 * 1024;
inline constexpr long MAX_IMAGE_REDIRECTS = 3;

// Fetches an image by URL (http or https only) on a worker thread and decodes it (PNG, JPEG,
// BMP, GIF) when it is at most 1024x1024; the task resumes on the main thread and fails with a
// clear message when the address, the transfer or the image is bad or too large. Addresses are
// players' own, so a download reads at most MAX_IMAGE_DOWNLOAD_BYTES, follows at most
// MAX_IMAGE_REDIRECTS redirects and never connects to an internal address (loopback, private,
// link-local, multicast), whatever name led there.
Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url);

// Lets downloads connect to this machine's loopback addresses: for a test's own image server
// only. Off unless set.
void AllowLoopbackImageDownloads(bool allowed);

}  // namespace frogjump::platform
