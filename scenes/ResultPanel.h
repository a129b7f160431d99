#pragma once

namespace frogjump::platform {
class Button;
class GameObject;
}  // namespace frogjump::platform

namespace frogjump::scenes {

// The result panel of "Game" with its ResultUI, saved inactive: the run controller opens it.
struct ResultPanel {
    platform::GameObject& panel;
    // Leads back to "Main"; the run controller's to bind.
    platform::Button& back;
};

ResultPanel AddResultPanel(platform::GameObject& canvas);

}  // namespace frogjump::scenes
