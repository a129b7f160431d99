#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/Api.h"
#include "server/http/StaticFiles.h"
#include "server/http/WatchHub.h"

namespace frogjump::server {

// One HTTP/1.1 connection: reads requests one after another, answers each through the API
// (or hands the connection to the watch hub), and logs one line per request.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    // `webFiles` is null when the server serves no browser build.
    HttpSession(boost::asio::ip::tcp::socket socket, Api& api, WatchHub& hub,
                const StaticFiles* webFiles);

    void Start();
    // Closes the connection now when it waits for a request, else after the answer in flight.
    // Callable from any thread.
    void Shutdown();

  private:
    void ReadRequest();
    void OnRead(const boost::beast::error_code& error);
    void Answer(ApiReply reply, bool keepAlive);
    void Send();
    void OnWritten(const boost::beast::error_code& error, bool keepAlive);
    bool IsWatch(const HttpRequest& request) const;
    void NoteRequest(const HttpRequest& request);
    void Log(unsigned status) const;

    boost::beast::tcp_stream _stream;
    Api& _api;
    WatchHub& _hub;
    const StaticFiles* _webFiles;
    boost::beast::flat_buffer _buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> _parser;
    boost::beast::http::response<boost::beast::http::string_body> _response;
    std::chrono::steady_clock::time_point _started;
    std::string _method;
    std::string _path;
    bool _busy = false;
    bool _stopping = false;
};

}  // namespace frogjump::server
