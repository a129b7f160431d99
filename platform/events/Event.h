#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <typeindex>
#include <vector>

namespace frogjump::platform {

// The plain event-argument record; argument records of events derive from it.
struct EventArgs {
    virtual ~EventArgs() = default;
};

// A class-level event. Handlers are (object, member function) pairs, so removing the same pair
// undoes an addition (the most recent one, when a pair was added twice). Raising runs the
// handlers synchronously on the raising thread, in subscription order, over a snapshot: a
// handler added or removed while the event is being raised takes effect from the next raising.
template <class... Args>
class Event {
  public:
    template <class C>
    void Add(C* object, void (C::*method)(Args...)) {
        _handlers.push_back(Handler{Key::Of(object, method), [object, method](Args... args) {
                                        (object->*method)(args...);
                                    }});
    }

    template <class C>
    void Remove(C* object, void (C::*method)(Args...)) {
        Key key = Key::Of(object, method);
        auto found = std::find_if(_handlers.rbegin(), _handlers.rend(),
                                  [&](const Handler& handler) { return handler.key == key; });
        if (found != _handlers.rend()) {
            _handlers.erase(std::next(found).base());
        }
    }

    void Raise(Args... args) const {
        std::vector<Handler> snapshot = _handlers;
        for (const Handler& handler : snapshot) {
            handler.invoke(args...);
        }
    }

    bool HasHandlers() const { return !_handlers.empty(); }
    void Clear() { _handlers.clear(); }

  private:
    // Identity of a handler: the object, its class and the bytes of the member pointer.
    struct Key {
        const void* object;
        std::type_index type;
        std::array<unsigned char, 2 * sizeof(void*)> method{};

        template <class C, class M>
        static Key Of(C* object, M method) {
            static_assert(sizeof(M) <= 2 * sizeof(void*), "unexpected member pointer size");
            Key key{object, std::type_index(typeid(C))};
            std::memcpy(key.method.data(), &method, sizeof(M));
            return key;
        }
        bool operator==(const Key&) const = default;
    };
    struct Handler {
        Key key;
        std::function<void(Args...)> invoke;
    };

    std::vector<Handler> _handlers;
};

}  // namespace frogjump::platform
