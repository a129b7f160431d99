/*
 * Downloads an image over the shared HTTP transport and decodes it into a texture. The caller gets
 * a task at once; the transfer's callback completes it later through a copy of the same
 * completion. An empty address, a failed transfer, an oversized body and a decoding error all
 * arrive as a failed task.
 */
#include <fmt/format.h>

#include <stdexcept>

#include "platform/hosted/http/HttpTransport.h"
#include "platform/services/ImageDecode.h"
#include "platform/services/ImageDownload.h"

namespace frogjump::platform {

namespace {

constexpr auto TIMEOUT = std::chrono::seconds(20);
constexpr size_t MAX_IMAGE_BYTES = 16 * 1024 * 1024;

}  // namespace

// In the browser an image comes through its fetch, which only speaks http and https (and
// follows the page's rules on other sites' images).
Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url) {
    Completion<std::shared_ptr<const Texture2D>> done;
    if (url.empty()) {
        done.SetException(std::make_exception_ptr(std::invalid_argument("no image address")));
        return done.GetTask();
    }
    // Made on the first download with an address and then shared by all later ones.
    static std::unique_ptr<HttpTransport> transport = MakeHttpTransport();
    HttpTransport::Transfer transfer;
    transfer.request.url = url;
    transfer.request.timeout = TIMEOUT;
    // Address and completion are captured by value because the callback can run after this
    // function has returned.
    transfer.onDone = [url, done](HttpResponse response) {
        try {
            // Only status 200 counts, so even a 204 fails. A transport error is reported in
            // preference to the status.
            if (!response.transportError.empty() || response.status != 200) {
                throw std::runtime_error(fmt::format("cannot download the image at {}: {}", url,
                                                     response.transportError.empty()
                                                         ? fmt::format("HTTP {}", response.status)
                                                         : response.transportError));
            }
            // Checked before decoding; exactly 16777216 bytes still passes.
            if (response.body.size() > MAX_IMAGE_BYTES) {
                throw std::runtime_error(fmt::format("the image at {} is too large", url));
            }
            done.SetResult(DecodeImage(reinterpret_cast<const unsigned char*>(response.body.data()),
                                       response.body.size(), url));
        } catch (...) {
            done.SetException(std::current_exception());
        }
    };
    transport->Start(std::move(transfer));
    return done.GetTask();
}

}  // namespace frogjump::platform
