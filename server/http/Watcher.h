#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/http/Connection.h"

namespace frogjump::server {

// One live-watch connection. It only writes: the newest event waits while a write is in flight
// (every event holds the whole value, so a slow reader skips to the latest one), and a
// one-byte read notices when the peer goes away. A reader that falls further behind than the
// unsent limit (events handed over while one write stays unfinished) is dropped.
//
// A watcher lives on the executor it is given (the watch hub's): every call comes from there and
// every write and read completes there, so that handing it an event costs no post of its own,
// and the sending runs on the hub's threads rather than those that answer the calls.
class Watcher : public std::enable_shared_from_this<Watcher> {
  public:
    using Text = std::shared_ptr<const std::string>;
    using Executor = boost::asio::strand<boost::asio::io_context::executor_type>;

    // `onEnd` runs when the watcher is gone, on whichever thread lets go of it last.
    Watcher(Connection connection, Executor executor, std::size_t unsentLimit,
            std::function<void()> onEnd);
    ~Watcher();

    // Writes `first` (the response head and the current value), then the later events.
    void Start(Text first);
    // The same, but the connection closes once `answer` is written.
    void Refuse(Text answer);
    void Send(Text event);
    void SendKeepAlive(Text comment);
    // Closes the connection once `last` is written, or at once without it.
    void Close(Text last = nullptr);

  private:
    void Write(Text text);
    void OnWritten(const boost::system::error_code& error);
    void WatchPeer();
    void CloseNow();

    Connection _connection;
    // The socket's reads and writes complete on the threads of the context it was accepted
    // on, and only then come to `_executor`: that context must keep running while the watcher
    // lives, or a watcher that starts a read as the server stops never hears of its end, and
    // neither does the hub's context, which waits for it.
    boost::asio::executor_work_guard<ConnectionExecutor> _socketWork;
    Executor _executor;
    std::size_t _unsentLimit;
    std::function<void()> _onEnd;
    Text _next;
    std::size_t _inFlight = 0;  // bytes of the write under way
    std::size_t _behind = 0;    // bytes handed over since that write began
    bool _writing = false;
    bool _closeAfterWrite = false;
    char _probe = 0;
};

}  // namespace frogjump::server
