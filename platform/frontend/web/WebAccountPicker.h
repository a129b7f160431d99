#pragma once

#include "platform/identity/AccountPicker.h"

namespace frogjump::platform {

class WebFrontend;

// The interactive sign-in's chooser on the page: a known account or a new name. The game goes
// on running behind it.
class WebAccountPicker : public AccountPicker {
  public:
    explicit WebAccountPicker(WebFrontend& frontend) : _frontend(frontend) {}

    // Fails when the player cancels.
    Task<std::string> PickAccount() override;

  private:
    WebFrontend& _frontend;
};

}  // namespace frogjump::platform
