#include <fmt/format.h>

#include <stdexcept>

#include "platform/hosted/http/HttpTransport.h"
#include "platform/services/ImageDecode.h"
#include "platform/services/ImageDownload.h"
#include "protocol/AvatarUrl.h"

namespace frogjump::platform {

namespace {

constexpr auto TIMEOUT = std::chrono::seconds(20);

}  // namespace

// In the browser an image comes through its fetch, which only speaks http and https (and
// follows the page's rules on other sites' images). The body is read as it arrives and dropped
// at MAX_IMAGE_DOWNLOAD_BYTES. An address naming this machine or an internal address is refused
// before it is fetched; the page cannot see the address a name resolves to nor count a fetch's
// redirects, so the browser's own rules on requests into local networks stand for those.
Task<std::shared_ptr<const Texture2D>> DownloadImage(std::string url) {
    Completion<std::shared_ptr<const Texture2D>> done;
    if (url.empty()) {
        done.SetException(std::make_exception_ptr(std::invalid_argument("no image address")));
        return done.GetTask();
    }
    if (!protocol::IsAvatarUrl(url)) {
        done.SetException(std::make_exception_ptr(std::runtime_error(
            fmt::format("cannot download the image at {}: its address is on this machine or its "
                        "network, or not an http address",
                        url))));
        return done.GetTask();
    }
    static std::unique_ptr<HttpTransport> transport = MakeHttpTransport();
    HttpTransport::Transfer transfer;
    transfer.request.url = url;
    transfer.request.timeout = TIMEOUT;
    transfer.request.maxBodyBytes = MAX_IMAGE_DOWNLOAD_BYTES;
    transfer.onDone = [url, done](HttpResponse response) {
        try {
            if (!response.transportError.empty() || response.status != 200) {
                throw std::runtime_error(fmt::format("cannot download the image at {}: {}", url,
                                                     response.transportError.empty()
                                                         ? fmt::format("HTTP {}", response.status)
                                                         : response.transportError));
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
