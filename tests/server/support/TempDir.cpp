/*
 * Makes a uniquely named folder for a test and deletes it with the object.
 */
#include "tests/server/support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace frogjump::server::testing {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "frogjump-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern itself.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    _path = pattern;
}

TempDir::~TempDir() {
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace frogjump::server::testing
