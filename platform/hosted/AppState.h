#pragma once

#include <memory>
#include <vector>

#include "platform/events/Event.h"
#include "platform/hosted/Backend.h"

namespace frogjump::platform {

class Query;

namespace detail {

// One value-changed handler attached to a query, with the watch that feeds it.
struct Listener {
    QueryDefinition query;
    Event<const Query&, const ValueChangedEventArgs&> handler;
    std::unique_ptr<Subscription> subscription;
};

// What an App shares between its copies: the connection and the attached listeners.
struct AppState {
    std::shared_ptr<Backend> backend;
    std::vector<std::unique_ptr<Listener>> listeners;
};

}  // namespace detail
}  // namespace frogjump::platform
