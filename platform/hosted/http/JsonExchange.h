#pragma once

#include <exception>
#include <string>

#include "platform/async/Task.h"
#include "platform/hosted/http/HttpAnswer.h"
#include "platform/hosted/http/HttpTransport.h"

namespace frogjump::platform {

// Sends a request whose answer is JSON. `convert` turns the answer into the result on the
// transport's thread and may throw to fail the task; the task finishes on the main thread. Call it
// on the main thread.
template <class T, class Convert>
Task<T> ExchangeJson(HttpTransport& transport, HttpRequest request, std::string what,
                     Convert convert) {
    Completion<T> completion;
    HttpTransport::Transfer transfer;
    transfer.request = std::move(request);
    transfer.onDone = [completion, what = std::move(what),
                       convert = std::move(convert)](HttpResponse response) {
        try {
            completion.SetResult(convert(JsonAnswer(response, what)));
        } catch (...) {
            completion.SetException(std::current_exception());
        }
    };
    transport.Start(std::move(transfer));
    return completion.GetTask();
}

// A POST of a JSON body to `url`.
HttpRequest JsonPost(std::string url, const protocol::Json& body,
                     std::chrono::milliseconds timeout);

}  // namespace frogjump::platform
