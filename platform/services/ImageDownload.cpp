#include "platform/services/ImageDownload.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <stb_image.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace frogjump::platform {

namespace {

constexpr long TIMEOUT_SECONDS = 20;
constexpr size_t MAX_IMAGE_BYTES = 16 * 1024 * 1024;
// Avatars are small; a larger picture would cost its decoded size in memory, per avatar.
constexpr int MAX_IMAGE_SIDE = 1024;

size_t Append(char* data, size_t size, size_t count, void* target) {
    auto& bytes = *static_cast<std::vector<unsigned char>*>(target);
    if (bytes.size() + size * count > MAX_IMAGE_BYTES) {
        return 0;  // makes curl stop with a write error
    }
    bytes.insert(bytes.end(), data, data + size * count);
    return size * count;
}

std::vector<unsigned char> Fetch(const std::string& url) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("cannot start a download");
    }
    std::vector<unsigned char> bytes;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Only these schemes: an address from the backend must not reach anything else (a file
    // of this machine, say).
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, TIMEOUT_SECONDS);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &bytes);
    CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        throw std::runtime_error(
            fmt::format("cannot download the image at {}: {}", url, curl_easy_strerror(result)));
    }
    return bytes;
}

std::shared_ptr<const Texture2D> Decode(const std::vector<unsigned char>& bytes,
                                        const std::string& url) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The size comes from the header, before anything is decoded.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels) &&
        (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)) {
        throw std::runtime_error(fmt::format("the image at {} is {}x{}, larger than {}x{}", url,
                                             width, height, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE));
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels, 4),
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

Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url) {
    Completion<std::shared_ptr<const Texture2D>> done;
    if (url.empty()) {
        done.SetException(std::make_exception_ptr(std::invalid_argument("no image address")));
        return done.GetTask();
    }
    // libcurl's global set-up is not safe to race, so it happens here, on the main thread.
    static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (globalInit != CURLE_OK) {
        done.SetException(std::make_exception_ptr(std::runtime_error("cannot set up downloads")));
        return done.GetTask();
    }
    // One short-lived worker per download: avatars are few, and the completion hands the
    // result to the main thread whatever happens to the caller meanwhile.
    std::thread([url = std::move(url), done] {
        try {
            done.SetResult(Decode(Fetch(url), url));
        } catch (...) {
            done.SetException(std::current_exception());
        }
    }).detach();
    return done.GetTask();
}

}  // namespace frogjump::platform
