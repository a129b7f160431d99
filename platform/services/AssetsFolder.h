#pragma once

#include <filesystem>

namespace frogjump::platform {

// Where the game's settings files are: for an installed program (PREFIX/bin/frogjump), the
// prefix's share/frogjump/assets beside it; otherwise the folder the build names (the source
// tree's, or the browser build's embedded one).
std::filesystem::path AssetsFolder();

}  // namespace frogjump::platform
