#pragma once

#include <memory>

#include "platform/ui/Sprite.h"

namespace frogjump::scenes {

// The pictures of the mute toggle, drawn once in code as white shapes on a clear ground, so
// that an image's colour tints them: a speaker with its sound waves, and the stroke laid
// across it while the sound is off.
std::shared_ptr<const platform::Sprite> SpeakerIcon();
std::shared_ptr<const platform::Sprite> MutedStroke();

}  // namespace frogjump::scenes
