#pragma once

#include <map>

#include "platform/hosted/http/HttpTransport.h"

namespace frogjump::platform {

// HTTP exchanges through the browser's fetch, on the page's one thread: the callbacks run from
// the browser's event loop between frames. A stream's body is read as it arrives, so a watch
// speaks the same Server-Sent Events as natively and still sees the answer's status.
class FetchTransport : public HttpTransport {
  public:
    FetchTransport() = default;
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void Start(Transfer transfer) override;
    void Wake() override;

    // From the page's script: a piece of a stream's body, and the end of an exchange.
    static void OnChunk(int id, std::string_view chunk);
    static void OnDone(int id, HttpResponse response);

  private:
    void Send(int id);

    std::map<int, Transfer> _transfers;
};

}  // namespace frogjump::platform
