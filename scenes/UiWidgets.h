#pragma once

#include <string>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"

namespace frogjump::platform {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace frogjump::platform

namespace frogjump::scenes {

// Where a widget sits in its parent: anchors as fractions of the parent, offsets in canvas
// units from them.
struct Placement {
    platform::Vector2 anchorMin;
    platform::Vector2 anchorMax;
    platform::Vector2 offsetMin;
    platform::Vector2 offsetMax;
};

// A fixed box of `size` canvas units whose centre is `center` units from the parent's centre.
Placement Centered(platform::Vector2 center, platform::Vector2 size);

inline constexpr platform::Color INK{0.15f, 0.15f, 0.15f, 1};
inline constexpr platform::Color ACCENT{0.3f, 0.7f, 0.4f, 1};

platform::Text& AddText(platform::GameObject& parent, std::string name, Placement placement,
                        std::string text, int fontSize, platform::Color color = INK);
platform::Image& AddPanel(platform::GameObject& parent, std::string name, Placement placement,
                          platform::Color color);
// A coloured button with a centred label.
platform::Button& AddTextButton(platform::GameObject& parent, std::string name, Placement placement,
                                std::string label);

}  // namespace frogjump::scenes
