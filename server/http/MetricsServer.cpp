/*
 * Each accepted socket becomes a Scrape, which reads one request, writes one answer and closes.
 * Nothing but its own pending handlers holds a Scrape, so it is destroyed, and its socket with it,
 * once the last handler is gone. The server itself keeps no list of them.
 */
#include "server/http/MetricsServer.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

#include "server/Metrics.h"

namespace frogjump::server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::asio::ip::tcp;

constexpr auto SCRAPE_TIMEOUT = std::chrono::seconds(10);
constexpr std::string_view METRICS_PATH = "/metrics";
constexpr const char* TEXT_FORMAT = "text/plain; version=0.0.4; charset=utf-8";

// One scrape: a request, its answer, the end of the connection.
class Scrape : public std::enable_shared_from_this<Scrape> {
  public:
    explicit Scrape(TcpSocket socket) : _stream(std::move(socket)) {}

    void Start() {
        // Set once for the whole exchange: reading the request and writing the answer share these
        // ten seconds.
        _stream.expires_after(SCRAPE_TIMEOUT);
        http::async_read(_stream, _buffer, _request,
                         [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                             if (!error) {
                                 self->Answer();
                             }
                         });
    }

  private:
    void Answer() {
        std::string_view target(_request.target().data(), _request.target().size());
        bool metrics = _request.method() == http::verb::get &&
                       target.substr(0, target.find('?')) == METRICS_PATH;
        _response.version(11);
        _response.keep_alive(false);
        _response.result(metrics ? http::status::ok : http::status::not_found);
        _response.set(http::field::content_type, metrics ? TEXT_FORMAT : "text/plain");
        _response.body() =
            metrics ? Metrics::Shared().Text() : "only GET /metrics is served here\n";
        // Derives Content-Length from the body, so it has to follow the body's assignment.
        _response.prepare_payload();
        // The write refers to `_response` until it completes, which is why the response is a
        // member and not a local.
        http::async_write(_stream, _response,
                          [self = shared_from_this()](const beast::error_code&, std::size_t) {
                              beast::error_code ignored;
                              self->_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              self->_stream.close();
                          });
    }

    TcpStream _stream;
    beast::flat_buffer _buffer;
    http::request<http::empty_body> _request;
    http::response<http::string_body> _response;
};

}  // namespace

MetricsServer::MetricsServer(Listener& listener) : _listener(listener) {}

void MetricsServer::Start() {
    _listener.Start([](TcpSocket socket) { std::make_shared<Scrape>(std::move(socket))->Start(); });
}

void MetricsServer::Stop() {
    // Scrapes already accepted are not touched; they finish or time out by themselves.
    _listener.Close();
}

}  // namespace frogjump::server
