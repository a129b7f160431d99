#pragma once

#include <optional>

#include "platform/events/Event.h"
#include "platform/hosted/BackendError.h"
#include "platform/hosted/DataSnapshot.h"

namespace frogjump::platform {

// One notification of a value-changed subscription: the new snapshot (which may hold
// nothing, when the value was removed), or the error that ended the subscription.
struct ValueChangedEventArgs : EventArgs {
    std::optional<DataSnapshot> snapshot;
    std::optional<BackendError> error;
};

}  // namespace frogjump::platform
