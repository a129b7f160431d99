/*
 * Has the openssl tool write a key and a self-signed certificate into a temporary folder, and
 * names both files in the server's options.
 */
#include "tests/server/support/TestCertificate.h"

#include <cstdlib>
#include <stdexcept>

namespace frogjump::server::testing {

TestCertificate::TestCertificate() {
    // -nodes leaves the key unencrypted, so that loading it needs no passphrase.
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
        KeyFile().string() + " -out " + CertificateFile().string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl could not make a test certificate: " + command);
    }
}

std::vector<std::string> TestCertificate::ServerArguments() const {
    return {"--tls-cert", CertificateFile().string(), "--tls-key", KeyFile().string()};
}

}  // namespace frogjump::server::testing
