#pragma once

#include <optional>
#include <string>

namespace frogjump::app {

struct WindowRunOptions {
    std::string serverUrl;
    std::string caFile;  // as for OnlineClient
    // The scene to begin with; the start-up scene when none.
    std::optional<std::string> scene;
    // With a path: render this many frames, write the PNG and stop.
    std::optional<std::string> screenshotPath;
    int frames = 60;
    // The window's size in points.
    int width = 540;
    int height = 960;
};

// Whether a window can be opened here (a display is set).
bool HasDisplay();

// Plays the game in a desktop window against the server until the player closes it (or, for a
// screenshot, for the frames asked for). Ads and the account chooser appear in the window.
int PlayInWindow(const WindowRunOptions& options);

}  // namespace frogjump::app
