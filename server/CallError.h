#pragma once

#include <stdexcept>
#include <string>

#include "protocol/Status.h"

namespace frogjump::server {

// A refusal or failure that reaches the caller with its status and message.
class CallError : public std::runtime_error {
  public:
    CallError(protocol::Status status, const std::string& message)
        : std::runtime_error(message), status(status) {}

    protocol::Status status;
};

}  // namespace frogjump::server
