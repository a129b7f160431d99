/*
 * Runs the window's blocking account picker inside a coroutine that awaits nothing, and turns an
 * empty choice, from cancelling or closing the window, into an exception.
 */
#include "platform/frontend/desktop/DesktopAccountPicker.h"

#include <stdexcept>

#include "platform/frontend/desktop/DesktopFrontend.h"
#include "platform/identity/IdentitySignIn.h"

namespace frogjump::platform {

Task<std::string> DesktopAccountPicker::PickAccount() {
    std::optional<std::string> name =
        _frontend.PickAccount(_runtime, IdentitySignIn::KnownAccountNames());
    if (!name) {
        throw std::runtime_error("the sign-in was cancelled");
    }
    co_return *name;
}

}  // namespace frogjump::platform
