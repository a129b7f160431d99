#pragma once

#include <memory>

#include "platform/ui/Texture2D.h"

namespace frogjump::scenes {

// Where the stage atlas is registered.
inline constexpr const char* STAGE_ATLAS_PATH = "Textures/StageAtlas";

// The atlas of the stage cubes, drawn in code: a lily-pad picture over the lower two thirds
// (the front and right faces) with a lighter band above it (the top face), and plain grid cells
// in thirds for the other faces.
std::shared_ptr<const platform::Texture2D> DrawStageAtlas();
void RegisterStageAtlas();

}  // namespace frogjump::scenes
