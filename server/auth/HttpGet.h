#pragma once

#include <chrono>
#include <string>

namespace frogjump::server {

struct HttpPage {
    long status = 0;
    std::string contentType;
    std::string cacheControl;
    std::string body;
};

// A GET of an http or https URL with libcurl: bounded in size, and in time by `timeout` from
// the start (name resolution included), no redirects, the certificate checked against the
// system's store. Throws std::runtime_error when no answer comes.
HttpPage HttpGet(const std::string& url, std::chrono::seconds timeout = std::chrono::seconds(10));

}  // namespace frogjump::server
