#pragma once

#include <memory>
#include <string>

#include "platform/async/Dispatcher.h"
#include "platform/hosted/Backend.h"
#include "platform/hosted/http/HttpTransport.h"

namespace frogjump::platform {

// A live watch over a Server-Sent Events stream. The server sends the current value on
// every (re)connection; only values that differ from the last one delivered reach the sink.
// A dropped stream is opened again after a delay that doubles from 250 ms up to 30 s and is
// reset once a stream delivers; a refusal (HTTP 4xx) is delivered as the error and ends it.
// The transport must outlive the watch.
class HttpWatch : public Subscription {
  public:
    HttpWatch(HttpTransport& transport, std::shared_ptr<Dispatcher> dispatcher, std::string url,
              std::string path, Backend::WatchSink sink);
    ~HttpWatch() override;

  private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace frogjump::platform
