#include "platform/services/ImageDownload.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/services/ImageDecode.h"

namespace frogjump::platform {

namespace {

constexpr long TIMEOUT_SECONDS = 20;
constexpr size_t MAX_IMAGE_BYTES = 16 * 1024 * 1024;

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
            std::vector<unsigned char> bytes = Fetch(url);
            done.SetResult(DecodeImage(bytes.data(), bytes.size(), url));
        } catch (...) {
            done.SetException(std::current_exception());
        }
    }).detach();
    return done.GetTask();
}

}  // namespace frogjump::platform
