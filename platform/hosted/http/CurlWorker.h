#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hosted/http/HttpTransport.h"

namespace frogjump::platform {

// One worker thread that runs every HTTP exchange of a client over one libcurl multi handle,
// so that requests and long-lived streams never block the caller, and no thread is spent per
// connection. Callbacks run on the worker thread. HTTPS needs TLS 1.2 or later and a server
// certificate that the system's authorities (or those of a CA file) vouch for.
class CurlWorker : public HttpTransport {
  public:
    // `caFile`: a PEM file of the authorities to trust in place of the system's; empty for the
    // system's.
    explicit CurlWorker(std::string caFile = {});
    ~CurlWorker() override;
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    void Start(Transfer transfer) override;
    void Wake() override;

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
