#pragma once

#include <string>

#include "platform/math/Vector2.h"

namespace frogjump::platform {
class GameObject;
class RectTransform;
}  // namespace frogjump::platform

namespace frogjump::scenes {

// A new child of `parent` with a rectangle whose edges sit at the anchors plus the offsets
// (in canvas units). Works in scenes being built and in templates alike.
platform::RectTransform& AddUiElement(platform::GameObject& parent, std::string name,
                                      platform::Vector2 anchorMin, platform::Vector2 anchorMax,
                                      platform::Vector2 offsetMin, platform::Vector2 offsetMax);

// A child that covers all of `parent`.
platform::RectTransform& AddStretchedUiElement(platform::GameObject& parent, std::string name);

}  // namespace frogjump::scenes
