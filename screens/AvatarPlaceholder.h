#pragma once

#include <memory>

#include "platform/ui/Sprite.h"

namespace frogjump::screens {

// The picture shown for a player without an avatar address, or whose avatar could not be
// downloaded: a pale head-and-shoulders outline, drawn once in code.
std::shared_ptr<const platform::Sprite> AvatarPlaceholder();

}  // namespace frogjump::screens
