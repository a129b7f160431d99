#pragma once

#include <functional>

#include "platform/events/Event.h"
#include "platform/hosted/App.h"
#include "platform/hosted/QueryDefinition.h"
#include "platform/hosted/ValueChangedEventArgs.h"

namespace frogjump::platform {

class Query;

// The value-changed subscription of a query. Each Add attaches the (object, method) handler
// once more and watches the query for it: the handler gets the current value, then each new
// value, on the main thread. Remove detaches the most recent attachment of the same pair.
// An error thrown by a handler is logged at error level and the watch goes on.
class ValueChangedEvent {
  public:
    using Handler = Event<const Query&, const ValueChangedEventArgs&>;

    ValueChangedEvent(App app, QueryDefinition query)
        : _app(std::move(app)), _query(std::move(query)) {}

    template <class C>
    void Add(C* object, void (C::*method)(const Query&, const ValueChangedEventArgs&)) const {
        Handler handler;
        handler.Add(object, method);
        Attach(std::move(handler));
    }

    template <class C>
    void Remove(C* object, void (C::*method)(const Query&, const ValueChangedEventArgs&)) const {
        Detach([&](Handler& handler) {
            handler.Remove(object, method);
            return !handler.HasHandlers();
        });
    }

  private:
    void Attach(Handler handler) const;
    // Drops the most recent attachment of this query for which `matches` (which removes the
    // pair from it) leaves no handler.
    void Detach(const std::function<bool(Handler&)>& matches) const;

    App _app;
    QueryDefinition _query;
};

}  // namespace frogjump::platform
