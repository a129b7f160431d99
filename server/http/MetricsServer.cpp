#include "server/http/MetricsServer.h"

#include <fmt/format.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

#include "server/Log.h"
#include "server/Metrics.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

constexpr auto SCRAPE_TIMEOUT = std::chrono::seconds(10);
// After a failed accept (out of file descriptors, say), wait before trying again.
constexpr auto ACCEPT_RETRY_DELAY = std::chrono::seconds(1);
constexpr std::string_view METRICS_PATH = "/metrics";
constexpr const char* TEXT_FORMAT = "text/plain; version=0.0.4; charset=utf-8";

// One scrape: a request, its answer, the end of the connection.
class Scrape : public std::enable_shared_from_this<Scrape> {
  public:
    explicit Scrape(tcp::socket socket) : _stream(std::move(socket)) {}

    void Start() {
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
        _response.prepare_payload();
        http::async_write(_stream, _response,
                          [self = shared_from_this()](const beast::error_code&, std::size_t) {
                              beast::error_code ignored;
                              self->_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              self->_stream.close();
                          });
    }

    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
    http::request<http::empty_body> _request;
    http::response<http::string_body> _response;
};

}  // namespace

MetricsServer::MetricsServer(asio::io_context& io, tcp::acceptor acceptor)
    : _io(io), _acceptor(std::move(acceptor)), _retryTimer(_acceptor.get_executor()) {}

void MetricsServer::Start() {
    Accept();
}

void MetricsServer::Accept() {
    _acceptor.async_accept(
        asio::make_strand(_io), [this](const boost::system::error_code& error, tcp::socket socket) {
            if (error == asio::error::operation_aborted || !_acceptor.is_open()) {
                return;
            }
            if (error) {
                LogLine(fmt::format("metrics: accept failed: {}", error.message()));
                _retryTimer.expires_after(ACCEPT_RETRY_DELAY);
                _retryTimer.async_wait([this](const boost::system::error_code& waitError) {
                    if (!waitError) {
                        Accept();
                    }
                });
                return;
            }
            std::make_shared<Scrape>(std::move(socket))->Start();
            Accept();
        });
}

void MetricsServer::Stop() {
    asio::post(_acceptor.get_executor(), [this] {
        boost::system::error_code ignored;
        _acceptor.close(ignored);
        _retryTimer.cancel();
    });
}

}  // namespace frogjump::server
