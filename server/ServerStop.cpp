/*
 * Takes signals on a private io_context run by one thread, on which the waits' handlers and the
 * three callbacks also run, so `_stopping` needs no lock. Each signal goes from WaitForSignal to
 * OnSignal, which asks for the next one unless it ends the process. The destructor joins that
 * thread, so no callback may destroy this object.
 */
#include "server/ServerStop.h"

#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <csignal>
#include <string>

#include "server/Log.h"

namespace frogjump::server {

namespace asio = boost::asio;

ServerStop::ServerStop(std::chrono::seconds bound, std::function<void()> begin,
                       std::function<void()> cutShort, std::function<void()> reload)
    : _bound(bound),
      _begin(std::move(begin)),
      _cutShort(std::move(cutShort)),
      _reload(std::move(reload)),
      _signals(_io, SIGTERM, SIGINT, SIGHUP),
      _deadline(_io) {
    // The wait is queued before the thread starts, because run() returns at once when it has no
    // work.
    WaitForSignal();
    _thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "stop");
        _io.run();
    });
}

ServerStop::~ServerStop() {
    // Posted, so that timer and signal set are touched only on their own thread. With both waits
    // cancelled run() is out of work, and the join can return.
    asio::post(_io, [this] {
        _deadline.cancel();
        _signals.cancel();
    });
    _thread.join();
}

void ServerStop::WaitForSignal() {
    _signals.async_wait([this](const boost::system::error_code& error, int signal) {
        if (!error) {
            OnSignal(signal);
        }
    });
}

void ServerStop::OnSignal(int signal) {
    if (signal == SIGHUP) {
        if (_stopping) {
            LogLine(LogLevel::Warning, "SIGHUP during the stop: nothing reloaded");
        } else {
            LogLine("SIGHUP: reloading");
            _reload();
        }
        WaitForSignal();
        return;
    }
    if (_stopping) {
        // The log's own thread may not write again: the line goes out at once.
        std::string line = fmt::format("signal {} again: ending at once\n", signal);
        [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
        // Without the default action back in place, raise() would only reach the signal set's
        // handler again.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    _stopping = true;
    LogLine(fmt::format("signal {}: stopping (at most {} s)", signal, _bound.count()));
    _begin();
    _deadline.expires_after(_bound);
    _deadline.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            LogLine(LogLevel::Warning,
                    fmt::format("the stop has taken {} s: cutting off the calls and watches "
                                "still open",
                                _bound.count()));
            _cutShort();
        }
    });
    WaitForSignal();
}

}  // namespace frogjump::server
