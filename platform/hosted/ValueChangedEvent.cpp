#include "platform/hosted/ValueChangedEvent.h"

#include <fmt/format.h>

#include "platform/hosted/AppState.h"
#include "platform/hosted/Query.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

void ValueChangedEvent::Attach(Handler handler) const {
    auto listener =
        std::make_unique<detail::Listener>(detail::Listener{_query, std::move(handler), nullptr});
    detail::Listener* target = listener.get();
    std::weak_ptr<detail::AppState> app = _app._state;
    // The backend delivers only while the subscription lives, and the subscription dies with
    // the listener, so `target` is alive whenever the sink runs.
    listener->subscription =
        _app.GetBackend().Watch(_query, [app, target](const ValueChangedEventArgs& args) {
            auto state = app.lock();
            if (!state) {
                return;
            }
            // A handler may detach itself, which frees `target`: nothing of it is used after.
            Query sender(App(state), target->query);
            try {
                target->handler.Raise(sender, args);
            } catch (const std::exception& error) {
                Log::Error(fmt::format("Error in a value-changed handler of {}: {}",
                                       sender.Definition().Path(), error.what()));
            }
        });
    _app._state->listeners.push_back(std::move(listener));
}

void ValueChangedEvent::Detach(const std::function<bool(Handler&)>& matches) const {
    auto& listeners = _app._state->listeners;
    for (auto listener = listeners.rbegin(); listener != listeners.rend(); ++listener) {
        if ((*listener)->query == _query && matches((*listener)->handler)) {
            listeners.erase(std::next(listener).base());
            return;
        }
    }
}

}  // namespace frogjump::platform
