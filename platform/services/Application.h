#pragma once

#include <functional>
#include <string>

namespace frogjump::platform {

// The app's own identity and the operating system's handler for links.
class Application {
  public:
    // Opens `url`, or `fallbackUrl` (when not empty) if nothing on the system handles `url`.
    using UrlOpener = std::function<void(const std::string& url, const std::string& fallbackUrl)>;

    // The app's package identifier.
    static std::string identifier();
    // Hands the link to the system's handler (the desktop front end's opener, or the log when
    // there is no desktop).
    static void OpenURL(const std::string& url, const std::string& fallbackUrl = {});
    static void SetUrlOpener(UrlOpener opener);
};

}  // namespace frogjump::platform
