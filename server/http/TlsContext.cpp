/*
 * Sets the protocol floor, then loads the certificate chain and the key in that order, turning a
 * load failure into an exception that names the file's path.
 */
#include "server/http/TlsContext.h"

#include <fmt/format.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace frogjump::server {

namespace ssl = boost::asio::ssl;

ssl::context ServerTlsContext(const std::filesystem::path& certificateChain,
                              const std::filesystem::path& privateKey) {
    ssl::context tls(ssl::context::tls_server);
    // Set through the native OpenSSL handle; the connection method chosen above does not by itself
    // fix this minimum.
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    tls.set_options(ssl::context::default_workarounds | ssl::context::single_dh_use);
    // The overloads with an error code are used so that the exceptions thrown below can include
    // the path.
    boost::system::error_code error;
    tls.use_certificate_chain_file(certificateChain.string(), error);
    if (error) {
        throw std::runtime_error(fmt::format("the TLS certificate {} cannot be used: {}",
                                             certificateChain.string(), error.message()));
    }
    // OpenSSL checks that the key belongs to the certificate loaded before it.
    tls.use_private_key_file(privateKey.string(), ssl::context::pem, error);
    if (error) {
        throw std::runtime_error(
            fmt::format("the TLS key {} cannot be used: {}", privateKey.string(), error.message()));
    }
    return tls;
}

}  // namespace frogjump::server
