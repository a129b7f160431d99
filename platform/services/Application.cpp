#include "platform/services/Application.h"

#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

Application::UrlOpener& Opener() {
    static Application::UrlOpener opener = [](const std::string& url) {
        Log::Info("Open link: " + url);
    };
    return opener;
}

}  // namespace

std::string Application::identifier() {
    return "com.frogjump.game";
}

void Application::OpenURL(const std::string& url) {
    Opener()(url);
}

void Application::SetUrlOpener(UrlOpener opener) {
    Opener() = std::move(opener);
}

}  // namespace frogjump::platform
