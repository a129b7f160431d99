#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace frogjump::platform {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;
    std::string body;
    // The whole exchange; zero for streams, which a stall check ends instead.
    std::chrono::milliseconds timeout{0};
};

struct HttpResponse {
    long status = 0;  // 0 when no answer came
    std::string body;
    std::string transportError;  // empty when an answer came
    bool timedOut = false;
};

// One worker thread that runs every HTTP exchange of a client over one libcurl multi handle,
// so that requests and long-lived streams never block the caller, and no thread is spent per
// connection. Callbacks run on the worker thread. HTTPS needs TLS 1.2 or later and a server
// certificate that the system's authorities (or those of a CA file) vouch for.
class CurlWorker {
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

    // `caFile`: a PEM file of the authorities to trust in place of the system's; empty for the
    // system's.
    explicit CurlWorker(std::string caFile = {});
    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    // Any thread, the worker's own included.
    void Start(Transfer transfer);
    // Makes the worker look at cancellations now rather than at its next wake-up.
    void Wake();

  private:
    struct Active;

    void Run();
    void TakeIncoming(bool& stopping);
    void StartDue();
    void DropCancelled();
    void FinishDone();
    int MillisecondsToNextStart() const;
    void FinishAll();
    void Finish(Active& active, HttpResponse response);

    std::string _caFile;
    void* _multi = nullptr;
    std::mutex _mutex;
    std::vector<Transfer> _incoming;
    bool _stopping = false;
    std::vector<Transfer> _waiting;
    std::vector<std::unique_ptr<Active>> _active;
    std::thread _thread;
};

}  // namespace frogjump::platform
