#pragma once

#include <string>

#include "platform/async/Task.h"

namespace frogjump::platform {

// The account chooser of an interactive sign-in, shown by the front end. It answers the
// name of the chosen account, and fails when the player closes it without choosing.
class AccountPicker {
  public:
    virtual ~AccountPicker() = default;
    virtual Task<std::string> PickAccount() = 0;
};

// The picker of headless runs: always the account named on the command line (--account).
class HeadlessAccountPicker : public AccountPicker {
  public:
    explicit HeadlessAccountPicker(std::string accountName)
        : _accountName(std::move(accountName)) {}

    Task<std::string> PickAccount() override;

  private:
    std::string _accountName;
};

}  // namespace frogjump::platform
