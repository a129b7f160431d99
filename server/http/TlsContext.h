#pragma once

#include <boost/asio/ssl/context.hpp>
#include <filesystem>
#include <memory>
#include <mutex>

namespace frogjump::server {

// The server's side of TLS 1.2 and later, with the certificate chain and private key of two PEM
// files. Every handshake takes the pair loaded last, so that a renewed certificate is put in use
// without a restart; connections open keep the one they began with.
class ServerTls {
  public:
    // Fails with std::runtime_error naming the file that is missing or wrong, or when the key
    // does not belong to the certificate.
    ServerTls(std::filesystem::path certificateChain, std::filesystem::path privateKey);
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    // What every connection is made with.
    boost::asio::ssl::context& Context() { return _context; }

    // Loads the files again; new handshakes use them. Fails as the constructor does, and then
    // the pair in use stays.
    void Reload();

  private:
    static int UseLoaded(SSL* connection, void* self);

    std::filesystem::path _certificateChain;
    std::filesystem::path _privateKey;
    boost::asio::ssl::context _context;
    std::mutex _mutex;
    std::shared_ptr<boost::asio::ssl::context> _loaded;  // under the mutex
};

}  // namespace frogjump::server
