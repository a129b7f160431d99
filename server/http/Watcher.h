#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

namespace frogjump::server {

// One live-watch connection. It only writes: the newest event waits while a write is in flight
// (every event holds the whole value, so a slow reader skips to the latest one), and a
// one-byte read notices when the peer goes away.
class Watcher : public std::enable_shared_from_this<Watcher> {
  public:
    using Text = std::shared_ptr<const std::string>;

    explicit Watcher(boost::asio::ip::tcp::socket socket);

    // Writes `first` (the response head and the current value), then the later events.
    void Start(Text first);
    // The same, but the connection closes once `answer` is written.
    void Refuse(Text answer);
    // These may be called from any thread.
    void Send(Text event);
    void SendKeepAlive(Text comment);
    void Close();

  private:
    void Write(Text text);
    void OnWritten(const boost::system::error_code& error);
    void WatchPeer();

    boost::asio::ip::tcp::socket _socket;
    Text _next;
    bool _writing = false;
    bool _closeAfterWrite = false;
    char _probe = 0;
};

}  // namespace frogjump::server
