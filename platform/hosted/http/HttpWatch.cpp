/*
 * Keeps one event stream open and turns its "put" events into snapshots for a sink on the main
 * thread. Each piece of the stream goes through the parser and a comparison with the last value,
 * then is posted to the dispatcher. When an exchange ends, the state either reports a refusal and
 * stops, or starts the next exchange itself. One shared flag both cancels the exchange and
 * silences deliveries already queued.
 */
#include "platform/hosted/http/HttpWatch.h"

#include <fmt/format.h>

#include <atomic>

#include "platform/hosted/BackendError.h"
#include "platform/hosted/MainThread.h"
#include "platform/hosted/ValueJson.h"
#include "platform/hosted/http/EventStreamParser.h"
#include "platform/hosted/http/HttpAnswer.h"
#include "platform/hosted/http/Retrying.h"
#include "platform/services/Log.h"
#include "protocol/Paths.h"

namespace frogjump::platform {

// Everything below but `dropped` is touched on the transport's thread only.
struct HttpWatch::State : std::enable_shared_from_this<State> {
    HttpTransport& transport;
    std::shared_ptr<Dispatcher> dispatcher;
    std::string url;
    std::string path;
    Backend::WatchSink sink;
    std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
    EventStreamParser parser;
    // Empty until the first value, so that one passes the comparison whatever it is, null
    // included.
    std::optional<DataSnapshot> last;
    // Drops since the last update: the reconnections wait as retries do, at most a few seconds,
    // so a watch is back soon after its server is.
    int drops = 0;

    State(HttpTransport& transport, std::shared_ptr<Dispatcher> dispatcher, std::string url,
          std::string path, Backend::WatchSink sink)
        : transport(transport),
          dispatcher(std::move(dispatcher)),
          url(std::move(url)),
          path(std::move(path)),
          sink(std::move(sink)) {}

    void Open(HttpTransport::Clock::time_point notBefore) {
        // A dropped stream may have stopped in the middle of an event; a fresh parser keeps that
        // remainder from being joined to the new stream's first bytes.
        parser = {};
        HttpTransport::Transfer transfer;
        transfer.request.url = url;
        transfer.request.headers = {fmt::format("Accept: {}", protocol::EVENT_STREAM)};
        // The callbacks own the state, so it outlives the HttpWatch for as long as the transport
        // holds the transfer.
        transfer.onChunk = [self = shared_from_this()](std::string_view chunk) {
            self->OnChunk(chunk);
        };
        transfer.onDone = [self = shared_from_this()](HttpResponse response) {
            self->OnEnd(std::move(response));
        };
        transfer.cancelled = dropped;
        transfer.notBefore = notBefore;
        transport.Start(std::move(transfer));
    }

    void OnChunk(std::string_view chunk) {
        for (const EventStreamParser::Event& event : parser.Feed(chunk)) {
            if (event.name != "put") {
                continue;
            }
            // Reset before the data is parsed, so an unreadable put still counts as a working
            // stream; events of other names leave the count alone.
            drops = 0;
            try {
                auto body = protocol::ParseJson(event.data);
                if (!body || !body->is_object() || !body->contains("data")) {
                    throw ValueConversionError("the event has no \"data\"");
                }
                OnValue(FromJson((*body)["data"]));
            } catch (const std::exception& error) {
                Log::Warning(
                    fmt::format("Skipped an unreadable update of {}: {}", path, error.what()));
            }
        }
    }

    void OnValue(Value value) {
        // The key is the last segment: "/users/ann" gives "ann", and the root gives an empty key.
        std::string key = path == "/" ? "" : path.substr(path.rfind('/') + 1);
        DataSnapshot snapshot(std::move(key), std::move(value));
        if (last == snapshot) {
            return;  // the value sent again on a reconnection
        }
        last = snapshot;
        ValueChangedEventArgs args;
        args.snapshot = std::move(snapshot);
        Deliver(std::move(args));
    }

    void OnEnd(HttpResponse response) {
        if (response.status >= 400 && response.status < 500) {
            ValueChangedEventArgs args;
            try {
                JsonAnswer(response, "watching " + path);
            } catch (const BackendError& refusal) {
                args.error = refusal;
            }
            Deliver(std::move(args));
            return;
        }
        std::string reason = !response.transportError.empty()
                                 ? response.transportError
                                 : fmt::format("the stream ended (HTTP {})", response.status);
        // The count is raised first, so retries start at 1: the first drop waits 125 to 250 ms,
        // the third 500 to 1000 ms.
        auto delay = std::chrono::milliseconds(RetryDelayMilliseconds(++drops, RandomFraction()));
        Log::Warning(fmt::format("The live watch of {} dropped ({}); reconnecting in {} ms", path,
                                 reason, delay.count()));
        Open(HttpTransport::Clock::now() + delay);
    }

    void Deliver(ValueChangedEventArgs args) {
        PostToMainThread(*dispatcher, [self = shared_from_this(), args = std::move(args)] {
            // Checked when the posted call runs, since the watch may be destroyed while the call
            // is queued.
            if (!self->dropped->load()) {
                self->sink(args);
            }
        });
    }
};

HttpWatch::HttpWatch(HttpTransport& transport, std::shared_ptr<Dispatcher> dispatcher,
                     std::string url, std::string path, Backend::WatchSink sink)
    : _state(std::make_shared<State>(transport, std::move(dispatcher), std::move(url),
                                     std::move(path), std::move(sink))) {
    // Not done in State's constructor, because shared_from_this() needs a shared_ptr that already
    // owns the object.
    _state->Open(HttpTransport::Clock::now());
}

HttpWatch::~HttpWatch() {
    // The flag must be set before Wake(), or the transport could look too early and miss the
    // cancellation.
    _state->dropped->store(true);
    _state->transport.Wake();
}

}  // namespace frogjump::platform
