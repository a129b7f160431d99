#pragma once

#include <memory>

#include "platform/engine/Resources.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::scenes {

// A texture as a data asset, for renderers that name textures by resource path.
struct TextureAsset : platform::Asset {
    std::shared_ptr<const platform::Texture2D> texture;
};

// Where the stage atlas is registered.
inline constexpr const char* STAGE_ATLAS_PATH = "Textures/StageAtlas";

// The atlas of the stage cubes, drawn in code: a lily-pad picture over the lower two thirds
// (the front and right faces) with a lighter band above it (the top face), and plain grid cells
// in thirds for the other faces.
std::shared_ptr<const platform::Texture2D> DrawStageAtlas();
void RegisterStageAtlas();

}  // namespace frogjump::scenes
