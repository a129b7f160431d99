#pragma once

#include "platform/identity/AccountPicker.h"

namespace frogjump::platform {

class DesktopFrontend;
class Runtime;

// The interactive sign-in's account chooser in the window: a known account or a new name.
class DesktopAccountPicker : public AccountPicker {
  public:
    DesktopAccountPicker(DesktopFrontend& frontend, Runtime& runtime)
        : _frontend(frontend), _runtime(runtime) {}

    // Fails when the player closes the chooser without picking.
    Task<std::string> PickAccount() override;

  private:
    DesktopFrontend& _frontend;
    Runtime& _runtime;
};

}  // namespace frogjump::platform
