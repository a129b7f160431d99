#include <fmt/format.h>
#include <stb_image.h>

#include <algorithm>
#include <stdexcept>

#include "platform/hosted/http/HttpTransport.h"
#include "platform/services/ImageDownload.h"

namespace frogjump::platform {

namespace {

constexpr auto TIMEOUT = std::chrono::seconds(20);
constexpr size_t MAX_IMAGE_BYTES = 16 * 1024 * 1024;

std::shared_ptr<const Texture2D> Decode(const std::string& bytes, const std::string& url) {
    if (bytes.size() > MAX_IMAGE_BYTES) {
        throw std::runtime_error(fmt::format("the image at {} is too large", url));
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        throw std::runtime_error(
            fmt::format("the file at {} is not an image: {}", url, stbi_failure_reason()));
    }
    // Decoded top row first; textures keep the bottom row first.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        std::copy_n(pixels.get() + rowBytes * (height - 1 - row), rowBytes,
                    rgba.data() + rowBytes * row);
    }
    return std::make_shared<const Texture2D>(width, height, std::move(rgba));
}

}  // namespace

// In the browser an image comes through its fetch, which only speaks http and https (and
// follows the page's rules on other sites' images).
Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url) {
    Completion<std::shared_ptr<const Texture2D>> done;
    if (url.empty()) {
        done.SetException(std::make_exception_ptr(std::invalid_argument("no image address")));
        return done.GetTask();
    }
    static std::unique_ptr<HttpTransport> transport = MakeHttpTransport();
    HttpTransport::Transfer transfer;
    transfer.request.url = url;
    transfer.request.timeout = TIMEOUT;
    transfer.onDone = [url, done](HttpResponse response) {
        try {
            if (!response.transportError.empty() || response.status != 200) {
                throw std::runtime_error(fmt::format("cannot download the image at {}: {}", url,
                                                     response.transportError.empty()
                                                         ? fmt::format("HTTP {}", response.status)
                                                         : response.transportError));
            }
            done.SetResult(Decode(response.body, url));
        } catch (...) {
            done.SetException(std::current_exception());
        }
    };
    transport->Start(std::move(transfer));
    return done.GetTask();
}

}  // namespace frogjump::platform
