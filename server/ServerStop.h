#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <thread>

namespace frogjump::server {

// How the server ends on SIGTERM or SIGINT, and reloads on SIGHUP. The signals are taken on a
// thread of this object's own, so that handler threads that are busy, or all held up, cannot
// keep them waiting. The first stop signal runs `begin`, which starts an orderly stop; when the
// server is still running `bound` later, `cutShort` runs, once. A second stop signal ends the
// process at once, as the signal does by default. SIGHUP runs `reload` on the same thread, so
// that a reload never holds up a stop's deadline for long; once a stop has begun it is ignored.
class ServerStop {
  public:
    ServerStop(std::chrono::seconds bound, std::function<void()> begin,
               std::function<void()> cutShort, std::function<void()> reload);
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
    std::function<void()> _reload;
    boost::asio::io_context _io;
    boost::asio::signal_set _signals;
    boost::asio::steady_timer _deadline;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace frogjump::server
