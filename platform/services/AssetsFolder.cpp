#include "platform/services/AssetsFolder.h"

#include <system_error>

namespace frogjump::platform {

std::filesystem::path AssetsFolder() {
    std::error_code error;
    // The program's own path: a program moved with its prefix finds its assets there too.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path installed =
            program.parent_path().parent_path() / "share" / "frogjump" / "assets";
        if (std::filesystem::is_directory(installed, error)) {
            return installed;
        }
    }
    return FROGJUMP_ASSETS_DIR;
}

}  // namespace frogjump::platform
