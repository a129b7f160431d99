#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace frogjump::platform {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;
    std::string body;
    // The whole exchange; zero for streams, which a stall check ends instead.
    std::chrono::milliseconds timeout{0};
    // The most of an answer's body that is read (a stream's pieces aside), zero for no limit:
    // past it the exchange stops while the body arrives and ends with a transport error.
    std::size_t maxBodyBytes = 0;
};

struct HttpResponse {
    long status = 0;  // 0 when no answer came
    std::string body;
    std::string transportError;  // empty when an answer came
    bool timedOut = false;
    // No answer because the server's certificate could not be verified: a server set up
    // wrongly, or somebody in between, rather than a server that is down.
    bool untrusted = false;
};

// Runs HTTP exchanges without blocking the caller. Natively that is libcurl on a worker
// thread (CurlWorker), in the browser its fetch on the main thread; callbacks run on the
// transport's own thread, which in the browser is the main one.
class HttpTransport {
  public:
    using Clock = std::chrono::steady_clock;

    struct Transfer {
        HttpRequest request;
        // Streams: each piece of a 200 answer as it arrives (other answers go to the body).
        std::function<void(std::string_view)> onChunk;
        // Called once when the exchange ends, unless it was cancelled. At shutdown, exchanges
        // still running end with a transport error.
        std::function<void(HttpResponse)> onDone;
        // Set to drop the exchange without calling onDone.
        std::shared_ptr<const std::atomic<bool>> cancelled;
        Clock::time_point notBefore{};
    };

    virtual ~HttpTransport() = default;

    // Any thread, the transport's own included.
    virtual void Start(Transfer transfer) = 0;
    // Makes the transport look at cancellations now rather than at its next wake-up.
    virtual void Wake() = 0;
};

// The transport of this build. `caFile`: for HTTPS, a PEM file of the authorities to trust in
// place of the system's; a browser keeps its own trust and ignores it.
std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& caFile = {});

}  // namespace frogjump::platform
