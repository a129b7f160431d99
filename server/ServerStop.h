#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <thread>

namespace frogjump::server {

// How the server ends on SIGTERM or SIGINT. The signals are taken on a thread of this object's
// own, so that handler threads that are busy, or all held up, cannot keep them waiting. The
// first signal runs `begin`, which starts an orderly stop; when the server is still running
// `bound` later, `cutShort` runs, once. A second signal ends the process at once, as the signal
// does by default.
class ServerStop {
  public:
    ServerStop(std::chrono::seconds bound, std::function<void()> begin,
               std::function<void()> cutShort);
    // The server has stopped: the deadline is off and the signals are let go.
    ~ServerStop();
    ServerStop(const ServerStop&) = delete;
    ServerStop& operator=(const ServerStop&) = delete;

  private:
    void WaitForSignal();
    void OnSignal(int signal);

    std::chrono::seconds _bound;
    std::function<void()> _begin;
    std::function<void()> _cutShort;
    boost::asio::io_context _io;
    boost::asio::signal_set _signals;
    boost::asio::steady_timer _deadline;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace frogjump::server
