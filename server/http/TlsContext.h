#pragma once

#include <boost/asio/ssl/context.hpp>
#include <filesystem>

namespace frogjump::server {

// The server's side of TLS 1.2 and later, with the certificate chain and private key of these
// PEM files. Fails with std::runtime_error naming the file that is missing or wrong, or when
// the key does not belong to the certificate.
boost::asio::ssl::context ServerTlsContext(const std::filesystem::path& certificateChain,
                                           const std::filesystem::path& privateKey);

}  // namespace frogjump::server
