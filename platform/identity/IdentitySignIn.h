#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/identity/AccountPicker.h"
#include "platform/identity/IdentityAccount.h"
#include "platform/identity/IdentityProvider.h"
#include "platform/identity/SignInConfiguration.h"

namespace frogjump::platform {

// Identity-provider sign-in on this device. The accounts signed in here are remembered in the
// preferences (name, user id and refresh credential; the preferences file is readable by its
// owner only), so a later silent sign-in needs no picker.
class IdentitySignIn {
  public:
    IdentitySignIn(std::shared_ptr<IdentityProvider> provider,
                   std::shared_ptr<AccountPicker> picker);

    // The sign-in the program installs at start-up; throws std::logic_error when none is.
    static IdentitySignIn& DefaultInstance();
    static void SetDefaultInstance(std::shared_ptr<IdentitySignIn> signIn);
    static void ClearDefaultInstance();

    // The process-wide configuration every sign-in uses; install it, then adjust it in place.
    static void SetConfiguration(SignInConfiguration configuration);
    static SignInConfiguration& Configuration();

    // The names of the accounts signed in on this device, for the picker to offer.
    static std::vector<std::string> KnownAccountNames();
    // The account last signed in on this device, without any UI. Fails when there is none,
    // or when the provider no longer knows its credential (which is then forgotten).
    Task<IdentityAccount> SignInSilently();
    // The account the picker chooses; an account name used for the first time is created at
    // the provider.
    Task<IdentityAccount> SignIn();

  private:
    std::shared_ptr<IdentityProvider> _provider;
    std::shared_ptr<AccountPicker> _picker;
};

}  // namespace frogjump::platform
