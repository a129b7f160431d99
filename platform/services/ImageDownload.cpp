#include "platform/services/ImageDownload.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/services/ImageDecode.h"
#include "protocol/InternalAddress.h"

namespace frogjump::platform {

namespace {

constexpr long TIMEOUT_SECONDS = 20;

std::atomic<bool> loopbackAllowed{false};

// What one transfer has read, and why it stopped early.
struct ImageTransfer {
    std::vector<unsigned char> bytes;
    std::string refusal;
};

size_t Append(char* data, size_t size, size_t count, void* target) {
    auto& transfer = *static_cast<ImageTransfer*>(target);
    if (transfer.bytes.size() + size * count > MAX_IMAGE_DOWNLOAD_BYTES) {
        transfer.refusal = fmt::format("it is larger than {} bytes", MAX_IMAGE_DOWNLOAD_BYTES);
        return 0;  // makes curl stop with a write error
    }
    transfer.bytes.insert(transfer.bytes.end(), data, data + size * count);
    return size * count;
}

std::optional<protocol::IpAddress> AddressOf(const sockaddr& address) {
    if (address.sa_family == AF_INET) {
        protocol::Ipv4Address bytes;
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        std::memcpy(bytes.data(), &v4.sin_addr, bytes.size());
        return bytes;
    }
    if (address.sa_family == AF_INET6) {
        protocol::Ipv6Address bytes;
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(bytes.data(), &v6.sin6_addr, bytes.size());
        return bytes;
    }
    return std::nullopt;
}

bool MayConnectTo(const std::optional<protocol::IpAddress>& address) {
    return address && (!protocol::IsInternalAddress(*address) ||
                       (loopbackAllowed.load() && protocol::IsLoopbackAddress(*address)));
}

// Checked on the address curl is about to connect to, after every name resolution and on every
// redirect, so a name that resolves (or rebinds) to an internal address gets nowhere.
curl_socket_t OpenCheckedSocket(void* target, curlsocktype, curl_sockaddr* address) {
    if (!MayConnectTo(AddressOf(address->addr))) {
        static_cast<ImageTransfer*>(target)->refusal =
            "its address is on this machine or its network";
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

std::vector<unsigned char> Fetch(const std::string& url) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("cannot start a download");
    }
    ImageTransfer transfer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Only these schemes: an address from the backend must not reach anything else (a file
    // of this machine, say).
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, MAX_IMAGE_REDIRECTS);
    // Straight to the image's host: through a proxy the address checked would be the proxy's.
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_OPENSOCKETFUNCTION, OpenCheckedSocket);
    curl_easy_setopt(curl.get(), CURLOPT_OPENSOCKETDATA, &transfer);
    // An announced size over the cap ends the transfer before its body.
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(MAX_IMAGE_DOWNLOAD_BYTES));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, TIMEOUT_SECONDS);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    CURLcode result = curl_easy_perform(curl.get());
    if (result == CURLE_FILESIZE_EXCEEDED) {
        transfer.refusal = fmt::format("it is larger than {} bytes", MAX_IMAGE_DOWNLOAD_BYTES);
    }
    if (result != CURLE_OK) {
        throw std::runtime_error(
            fmt::format("cannot download the image at {}: {}", url,
                        transfer.refusal.empty() ? curl_easy_strerror(result) : transfer.refusal));
    }
    return std::move(transfer.bytes);
}

}  // namespace

void AllowLoopbackImageDownloads(bool allowed) {
    loopbackAllowed.store(allowed);
}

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
