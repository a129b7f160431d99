/*
 * Turns the queued write into a blocking call that returns its answer or throws its CallError.
 */
#include "server/storage/Storage.h"

#include <future>

namespace frogjump::server {

protocol::Json WriteAndWait(Storage& storage, WriteFunction write) {
    std::promise<WriteOutcome> promise;
    auto future = promise.get_future();
    // Capturing the local promise by reference holds because get() below waits for this callback.
    storage.Write(std::move(write),
                  [&promise](WriteOutcome outcome) { promise.set_value(std::move(outcome)); });
    WriteOutcome outcome = future.get();
    if (auto* error = std::get_if<protocol::CallError>(&outcome)) {
        throw *error;
    }
    return std::get<protocol::Json>(std::move(outcome));
}

}  // namespace frogjump::server
