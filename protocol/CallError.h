#pragma once

#include <stdexcept>
#include <string>

#include "protocol/Status.h"

namespace frogjump::protocol {

// A refusal or failure that reaches the caller with its status and message.
class CallError : public std::runtime_error {
  public:
    CallError(Status status, const std::string& message)
        : std::runtime_error(message), status(status) {}

    Status status;
};

}  // namespace frogjump::protocol
