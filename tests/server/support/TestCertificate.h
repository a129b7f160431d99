#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl tool in a folder
// of its own: the server serves with it, a client trusts it as its CA file.
class TestCertificate {
  public:
    TestCertificate();

    std::filesystem::path CertificateFile() const { return _folder.Path() / "cert.pem"; }
    std::filesystem::path KeyFile() const { return _folder.Path() / "key.pem"; }
    // The server's options that serve HTTPS with it.
    std::vector<std::string> ServerArguments() const;

  private:
    TempDir _folder;
};

}  // namespace frogjump::server::testing
