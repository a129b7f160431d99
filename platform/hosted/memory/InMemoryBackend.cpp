/*
 * Serves the backend interface from a shared InMemoryStore without a network. Sign-ins, reads and
 * calls use the store at once on the caller's thread and finish their tasks later on the main
 * thread; a call needs the user left by an earlier SignIn. A watch registers with the store and,
 * on each change, compares a fresh read with its last value. Health checks run on threads of their
 * own, which the destructor joins.
 */
#include "platform/hosted/memory/InMemoryBackend.h"

#include "platform/hosted/BackendError.h"
#include "platform/hosted/MainThread.h"
#include "platform/hosted/memory/FinishOnMainThread.h"

namespace frogjump::platform {
namespace {

// A watch re-reads its query after every change of the tree and delivers what differs from
// what it delivered last.
class InMemorySubscription : public Subscription {
  public:
    InMemorySubscription(std::shared_ptr<InMemoryStore> store,
                         std::shared_ptr<Dispatcher> dispatcher, QueryDefinition query,
                         Backend::WatchSink sink)
        : _store(std::move(store)),
          _state(std::make_shared<State>(_store.get(), std::move(dispatcher), std::move(query),
                                         std::move(sink))) {
        // Registered before the first Check, so that no change can slip in unseen between reading
        // and registering.
        _watcher = _store->AddWatcher([state = _state] { state->Check(); });
        _state->Check();
    }

    ~InMemorySubscription() override {
        // RemoveWatcher only stops new checks; the flag also discards deliveries already posted.
        _state->dropped = true;
        _store->RemoveWatcher(_watcher);
    }

  private:
    struct State : std::enable_shared_from_this<State> {
        State(InMemoryStore* store, std::shared_ptr<Dispatcher> dispatcher, QueryDefinition query,
              Backend::WatchSink sink)
            : store(store),
              dispatcher(std::move(dispatcher)),
              query(std::move(query)),
              sink(std::move(sink)) {}

        // Not owned: the store holds the callback and the callback holds this state, so a
        // shared_ptr here would close a cycle. The subscription keeps the store alive instead.
        InMemoryStore* store;
        std::shared_ptr<Dispatcher> dispatcher;
        QueryDefinition query;
        Backend::WatchSink sink;
        std::optional<DataSnapshot> last;
        bool dropped = false;  // the subscription is gone: deliver nothing more
        bool ended = false;    // refused: the error was the last delivery

        void Check() {
            if (dropped || ended) {
                return;
            }
            ValueChangedEventArgs args;
            try {
                DataSnapshot snapshot = store->Read(query);
                if (last == snapshot) {
                    return;
                }
                last = snapshot;
                args.snapshot = std::move(snapshot);
            } catch (const BackendError& refusal) {
                args.error = refusal;
                // Later checks return at once, even if the query would be accepted by then.
                ended = true;
            }
            PostToMainThread(*dispatcher, [self = shared_from_this(), args] {
                if (!self->dropped) {
                    self->sink(args);
                }
            });
        }
    };

    std::shared_ptr<InMemoryStore> _store;
    std::shared_ptr<State> _state;
    int _watcher = 0;
};

}  // namespace

InMemoryBackend::InMemoryBackend(std::shared_ptr<InMemoryStore> store)
    : _store(std::move(store)), _dispatcher(CurrentDispatcher()) {}

// Destroying a thread that is still joinable ends the program, so this waits for each check and
// its continuation.
InMemoryBackend::~InMemoryBackend() {
    std::lock_guard lock(_checksMutex);
    for (std::thread& check : _checks) {
        check.join();
    }
}

Task<User> InMemoryBackend::SignIn(std::string idToken) {
    // Capturing by reference works because FinishOnMainThread runs the lambda before it returns. A
    // rejected token throws before the assignment, so the earlier user stays.
    return FinishOnMainThread<User>(*_dispatcher, [&] {
        _user = _store->VerifyIdToken(idToken);
        return *_user;
    });
}

Task<DataSnapshot> InMemoryBackend::Read(QueryDefinition query) {
    return FinishOnMainThread<DataSnapshot>(*_dispatcher, [&] { return _store->Read(query); });
}

std::unique_ptr<Subscription> InMemoryBackend::Watch(QueryDefinition query, WatchSink sink) {
    return std::make_unique<InMemorySubscription>(_store, _dispatcher, std::move(query),
                                                  std::move(sink));
}

Task<Value> InMemoryBackend::Call(std::string name, Value data, std::string) {
    return FinishOnMainThread<Value>(*_dispatcher, [&] {
        // Thrown inside the lambda, so the refusal reaches the caller through the task and not out
        // of Call itself.
        if (!_user) {
            throw BackendError(
                protocol::Status::Unauthenticated,
                "sign in first: the call needs an Authorization: Bearer session token");
        }
        return _store->Call(name, data, *_user);
    });
}

void InMemoryBackend::CheckHealth(std::function<void(DependencyStatus)> continuation) {
    std::lock_guard lock(_checksMutex);
    // The thread shares ownership of the store, and the continuation runs on that thread, not on
    // the main one.
    _checks.emplace_back([store = _store, continuation = std::move(continuation)] {
        continuation(store->Health());
    });
}

}  // namespace frogjump::platform
