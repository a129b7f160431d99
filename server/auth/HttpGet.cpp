/*
 * Fetches one page with libcurl, blocking the caller until the transfer ends or times out. HttpGet
 * points both callbacks at one Received on its stack, which they fill while curl_easy_perform
 * runs. A failed transfer or an oversized body throws std::runtime_error, but an HTTP error such
 * as 404 comes back as a page, and so does a redirect, which is not followed: callers must look at
 * the status.
 */
#include "server/auth/HttpGet.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace frogjump::server {
namespace {

constexpr long CONNECT_TIMEOUT_SECONDS = 5;
// A key set is a few kilobytes; anything far larger is not one.
constexpr std::size_t MAX_BODY_BYTES = 1024 * 1024;

struct Received {
    HttpPage page;
    // Tells a body cut off by OnBody from other failures, since libcurl would report just a write
    // error.
    bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& received = *static_cast<Received*>(user);
    // Checked before appending, so the body never grows past the limit; one of exactly
    // MAX_BODY_BYTES is accepted.
    if (received.page.body.size() + size * count > MAX_BODY_BYTES) {
        received.tooLarge = true;
        return 0;  // ends the transfer
    }
    received.page.body.append(data, size * count);
    return size * count;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

// `name` must be lower-case, as only the line's letters are lowered: "Cache-Control: no-store"
// matches "cache-control". The size check makes it valid to read the character after the name.
bool HasName(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) {
            return false;
        }
    }
    return true;
}

// libcurl passes one header line at a time, without a terminating null. When a header is repeated,
// the last one wins.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& page = static_cast<Received*>(user)->page;
    std::string_view line(data, size * count);
    if (HasName(line, "cache-control")) {
        page.cacheControl = Trimmed(line.substr(line.find(':') + 1));
    } else if (HasName(line, "content-type")) {
        page.contentType = Trimmed(line.substr(line.find(':') + 1));
    }
    return size * count;
}

void InitialiseOnce() {
    static std::once_flag once;
    // Threads making their first request together wait here until the one initialisation is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpPage HttpGet(const std::string& url, std::chrono::seconds timeout) {
    InitialiseOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("cannot start libcurl");
    }
    Received received;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    // Bounds the whole transfer, connecting included. libcurl takes 0 as no limit.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
    CURLcode result = curl_easy_perform(handle);
    // Comes before the check of `result`, which is an error in this case too and would hide the
    // real reason.
    if (received.tooLarge) {
        throw std::runtime_error(fmt::format("{} answers more than {} bytes", url, MAX_BODY_BYTES));
    }
    if (result != CURLE_OK) {
        throw std::runtime_error(fmt::format("GET {}: {}", url, curl_easy_strerror(result)));
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &received.page.status);
    // A member is not moved from implicitly on return, so without std::move the body would be
    // copied.
    return std::move(received.page);
}

}  // namespace frogjump::server
