/*
 * Passes links to one process-wide handler that SetUrlOpener can replace; until then OpenURL only
 * logs the address.
 */
#include "platform/services/Application.h"

#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

Application::UrlOpener& Opener() {
    // Built on first use, so it exists before any caller reaches it; the fallback address is
    // ignored here.
    static Application::UrlOpener opener = [](const std::string& url, const std::string&) {
        Log::Info("Open link: " + url);
    };
    return opener;
}

}  // namespace

std::string Application::identifier() {
    return "com.frogjump.game";
}

void Application::OpenURL(const std::string& url, const std::string& fallbackUrl) {
    Opener()(url, fallbackUrl);
}

void Application::SetUrlOpener(UrlOpener opener) {
    Opener() = std::move(opener);
}

}  // namespace frogjump::platform
