/*
 * Answers at once with the configured account name; an empty name gives a failed task, not a throw
 * from the call itself.
 */
#include "platform/identity/AccountPicker.h"

#include <stdexcept>

namespace frogjump::platform {

Task<std::string> HeadlessAccountPicker::PickAccount() {
    if (_accountName.empty()) {
        Completion<std::string> refused;
        refused.SetException(std::make_exception_ptr(
            std::runtime_error("no account to sign in with: start the game with --account NAME")));
        return refused.GetTask();
    }
    return FromResult(_accountName);
}

}  // namespace frogjump::platform
