/*
 * Keeps one context for all connections and swaps only the certificate and key that handshakes
 * take from it. Load reads a pair into a context of its own, which serves merely as its holder;
 * Reload replaces that holder, and UseLoaded copies from it into each new connection. The mutex
 * guards just the pointer to the holder.
 */
#include "server/http/TlsContext.h"

#include <fmt/format.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace frogjump::server {
namespace {

namespace ssl = boost::asio::ssl;

ssl::context Tls12Server() {
    ssl::context tls(ssl::context::tls_server);
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    tls.set_options(ssl::context::default_workarounds | ssl::context::single_dh_use);
    return tls;
}

std::shared_ptr<ssl::context> Load(const std::filesystem::path& certificateChain,
                                   const std::filesystem::path& privateKey) {
    auto tls = std::make_shared<ssl::context>(Tls12Server());
    boost::system::error_code error;
    // The chain has to go in before the key, which is checked against it.
    tls->use_certificate_chain_file(certificateChain.string(), error);
    if (error) {
        throw std::runtime_error(fmt::format("the TLS certificate {} cannot be used: {}",
                                             certificateChain.string(), error.message()));
    }
    // OpenSSL checks that the key belongs to the certificate loaded before it.
    tls->use_private_key_file(privateKey.string(), ssl::context::pem, error);
    if (error) {
        throw std::runtime_error(
            fmt::format("the TLS key {} cannot be used: {}", privateKey.string(), error.message()));
    }
    return tls;
}

}  // namespace

// Load reads the members, as the parameters have been moved from by then; this relies on the paths
// being declared before `_loaded`. The context stores `this`, so the object must stay where it is.
ServerTls::ServerTls(std::filesystem::path certificateChain, std::filesystem::path privateKey)
    : _certificateChain(std::move(certificateChain)),
      _privateKey(std::move(privateKey)),
      _context(Tls12Server()),
      _loaded(Load(_certificateChain, _privateKey)) {
    // Called in each handshake before the certificate is chosen.
    SSL_CTX_set_cert_cb(_context.native_handle(), &ServerTls::UseLoaded, this);
}

void ServerTls::Reload() {
    // Loaded outside the lock so that handshakes do not wait for the disk. A failure throws before
    // `_loaded` is touched.
    std::shared_ptr<ssl::context> loaded = Load(_certificateChain, _privateKey);
    std::lock_guard lock(_mutex);
    _loaded = std::move(loaded);
}

int ServerTls::UseLoaded(SSL* connection, void* self) {
    std::shared_ptr<ssl::context> loaded;
    {
        auto* tls = static_cast<ServerTls*>(self);
        std::lock_guard lock(tls->_mutex);
        // The copy keeps this pair alive to the end of the call, even if Reload swaps it
        // meanwhile.
        loaded = tls->_loaded;
    }
    // The connection takes references of its own to the certificate, the key and the chain.
    SSL_CTX* pair = loaded->native_handle();
    STACK_OF(X509)* chain = nullptr;
    SSL_CTX_get0_chain_certs(pair, &chain);
    // The 1 lets the pair replace one already set. The result, 1 or 0, is also what OpenSSL
    // expects from this callback: 0 fails the handshake.
    return SSL_use_cert_and_key(connection, SSL_CTX_get0_certificate(pair),
                                SSL_CTX_get0_privatekey(pair), chain, 1);
}

}  // namespace frogjump::server
