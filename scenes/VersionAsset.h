#pragma once

namespace frogjump::scenes {

// Registers the build's version stamp (the repository's VERSION file) as the "Version" asset.
void RegisterVersionAsset();

}  // namespace frogjump::scenes
