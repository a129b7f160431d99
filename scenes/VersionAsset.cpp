/*
 * Registers a factory that makes a new version object on each run and fills it with
 * FROGJUMP_VERSION_STAMP.
 */
#include "scenes/VersionAsset.h"

#include "backend/VersionScriptableObject.h"

namespace frogjump::scenes {

void RegisterVersionAsset() {
    platform::Resources::RegisterAsset(backend::VersionScriptableObject::path, [] {
        auto asset = std::make_unique<backend::VersionScriptableObject>();
        asset->version = FROGJUMP_VERSION_STAMP;
        return asset;
    });
}

}  // namespace frogjump::scenes
