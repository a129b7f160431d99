#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace frogjump::server::testing {

// A loopback HTTP server on a free port that answers every request with the answer the test
// set last, and counts the requests. One request per connection, one at a time; while the
// test holds the answers, a request read waits for Release.
class CannedHttpServer {
  public:
    CannedHttpServer();
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    // An empty `cacheControl` sends no Cache-Control header.
    void SetAnswer(unsigned status, std::string body, std::string cacheControl = "");
    int Requests() const;
    // Whether `count` requests have arrived within `timeout`.
    bool WaitForRequests(int count, std::chrono::milliseconds timeout) const;
    void HoldAnswers();
    void Release();
    std::string Url(const std::string& path) const;

  private:
    void Accept();
    void Answer(boost::asio::ip::tcp::socket& socket);

    boost::asio::io_context _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _holding = false;
    unsigned _status = 404;
    std::string _body;
    std::string _cacheControl;
    int _requests = 0;
    std::thread _thread;
};

}  // namespace frogjump::server::testing
