#pragma once

#include "server/http/Listener.h"

namespace frogjump::server {

// Answers GET /metrics with the server's metrics in the Prometheus text format, on a listening
// socket of its own (an operator's address, apart from the players'), one request per
// connection. Anything else gets 404.
class MetricsServer {
  public:
    // `listener` outlives the server.
    explicit MetricsServer(Listener& listener);

    void Start();
    // Accepts no more. Callable from any thread.
    void Stop();

  private:
    Listener& _listener;
};

}  // namespace frogjump::server
