#pragma once

#include <stdexcept>
#include <string>

#include "protocol/Status.h"

namespace frogjump::platform {

// A refusal or failure of the hosted backend: a status name such as "PERMISSION_DENIED" or
// "UNAVAILABLE" and a message saying what went wrong.
class BackendError : public std::runtime_error {
  public:
    // Whether the backend answered at all: the player is told differently about a network
    // that is down, a backend that is too slow and a backend that said no.
    // Untrusted: the server's certificate could not be verified.
    enum class Reach { Answered, Unreachable, TimedOut, Untrusted };

    BackendError(std::string statusName, const std::string& message, Reach reach = Reach::Answered)
        : std::runtime_error(message), _statusName(std::move(statusName)), _reach(reach) {}
    BackendError(protocol::Status status, const std::string& message, Reach reach = Reach::Answered)
        : BackendError(std::string(protocol::StatusName(status)), message, reach) {}

    const std::string& StatusName() const { return _statusName; }
    // No answer, no answer in time, UNAVAILABLE, or ABORTED (the backend is still writing the
    // same idempotency key): worth sending again. Every other status is a refusal, final.
    bool IsTransient() const {
        return _statusName == protocol::StatusName(protocol::Status::Unavailable) ||
               _statusName == protocol::StatusName(protocol::Status::Aborted);
    }
    Reach GetReach() const { return _reach; }

  private:
    std::string _statusName;
    Reach _reach;
};

}  // namespace frogjump::platform
