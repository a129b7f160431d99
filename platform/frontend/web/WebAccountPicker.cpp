/*
 * Opens the page's account chooser with the names sign-in already knows and passes on the
 * frontend's task.
 */
#include "platform/frontend/web/WebAccountPicker.h"

#include "platform/frontend/web/WebFrontend.h"
#include "platform/identity/IdentitySignIn.h"

namespace frogjump::platform {

Task<std::string> WebAccountPicker::PickAccount() {
    return _frontend.PickAccount(IdentitySignIn::KnownAccountNames());
}

}  // namespace frogjump::platform
