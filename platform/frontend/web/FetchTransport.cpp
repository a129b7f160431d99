/*
 * Runs HTTP transfers through script functions and routes their callbacks back by id. Start files
 * a transfer in both the transport's map and the shared Owners map, then sends it at once or after
 * a delay; OnChunk and OnDone look the id up in Owners first. The two maps must change together,
 * since a callback that finds an owner relies on the transfer being there.
 */
#include "platform/frontend/web/FetchTransport.h"

#include <emscripten/emscripten.h>

#include <algorithm>

extern "C" {
// FetchTransport.js
void frogjump_fetch_start(int id, const char* method, const char* url, const char* headers,
                          const char* body, int bodyLength, int timeoutMilliseconds, int stream,
                          double maxBodyBytes);
void frogjump_fetch_abort(int id);
}

namespace frogjump::platform {
namespace {

// A stream silent for longer than this is dead: the server sends a keep-alive every 30 s.
constexpr int STREAM_STALL_MILLISECONDS = 75000;

// Exchanges by id, so that the script's callbacks find theirs, or nothing once it was dropped.
std::map<int, FetchTransport*>& Owners() {
    static std::map<int, FetchTransport*> owners;
    return owners;
}

int NextId() {
    // Ids count up from 1 and are not handed out again, so a late callback cannot reach a newer
    // transfer.
    static int next = 0;
    return ++next;
}

struct DelayedStart {
    FetchTransport* transport;
    int id;
};

bool IsCancelled(const HttpTransport::Transfer& transfer) {
    // The flag is optional; a transfer without one counts as not cancelled.
    return transfer.cancelled && transfer.cancelled->load();
}

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string&) {
    return std::make_unique<FetchTransport>();
}

FetchTransport::~FetchTransport() {
    // Transfers still open are dropped without their onDone being called.
    for (auto& [id, transfer] : _transfers) {
        frogjump_fetch_abort(id);
        Owners().erase(id);
    }
}

void FetchTransport::Start(Transfer transfer) {
    int id = NextId();
    Owners()[id] = this;
    // The wait is computed before the transfer is moved into the map. The cast cuts off fractions,
    // so 0.9 ms left counts as 0 and sends at once.
    auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(transfer.notBefore - Clock::now());
    _transfers.emplace(id, std::move(transfer));
    if (wait.count() <= 0) {
        Send(id);
        return;
    }
    // The timer cannot be called back, so it may fire after the transport is gone. Its pointer is
    // therefore only compared until Owners confirms that the id still belongs to it.
    emscripten_async_call(
        [](void* argument) {
            auto* start = static_cast<DelayedStart*>(argument);
            auto owner = Owners().find(start->id);
            if (owner != Owners().end() && owner->second == start->transport) {
                start->transport->Send(start->id);
            }
            delete start;
        },
        new DelayedStart{this, id}, static_cast<int>(wait.count()));
}

void FetchTransport::Send(int id) {
    const Transfer& transfer = _transfers.at(id);
    if (IsCancelled(transfer)) {
        // Wake erases this transfer too, which leaves the reference above dangling, so nothing may
        // use it afterwards.
        Wake();
        return;
    }
    const HttpRequest& request = transfer.request;
    std::string headers;
    for (const std::string& header : request.headers) {
        headers += header + '\n';
    }
    bool stream = static_cast<bool>(transfer.onChunk);
    // A stream gets the stall limit in place of the request's own timeout.
    int timeout = stream ? STREAM_STALL_MILLISECONDS : static_cast<int>(request.timeout.count());
    frogjump_fetch_start(id, request.method.c_str(), request.url.c_str(), headers.c_str(),
                         request.body.data(), static_cast<int>(request.body.size()), timeout,
                         stream ? 1 : 0, static_cast<double>(request.maxBodyBytes));
}

void FetchTransport::Wake() {
    std::erase_if(_transfers, [](const auto& entry) {
        if (!IsCancelled(entry.second)) {
            return false;
        }
        frogjump_fetch_abort(entry.first);
        // Removing the id also disarms a delayed start still waiting for it.
        Owners().erase(entry.first);
        return true;
    });
}

void FetchTransport::OnChunk(int id, std::string_view chunk) {
    auto owner = Owners().find(id);
    if (owner == Owners().end()) {
        return;
    }
    Transfer& transfer = owner->second->_transfers.at(id);
    if (!IsCancelled(transfer)) {
        transfer.onChunk(chunk);
    }
}

void FetchTransport::OnDone(int id, HttpResponse response) {
    auto owner = Owners().find(id);
    if (owner == Owners().end()) {
        return;
    }
    auto found = owner->second->_transfers.find(id);
    // The transfer is moved out and both entries erased before onDone runs, so the callback may
    // start new transfers or destroy the transport.
    Transfer transfer = std::move(found->second);
    owner->second->_transfers.erase(found);
    Owners().erase(owner);
    if (!IsCancelled(transfer) && transfer.onDone) {
        transfer.onDone(std::move(response));
    }
}

}  // namespace frogjump::platform

extern "C" {

// The view borrows the script's buffer, so onChunk must copy whatever it wants to keep.
EMSCRIPTEN_KEEPALIVE void frogjump_fetch_chunk(int id, const char* data, int length) {
    frogjump::platform::FetchTransport::OnChunk(
        id, std::string_view(data, static_cast<size_t>(length)));
}

EMSCRIPTEN_KEEPALIVE void frogjump_fetch_done(int id, int status, const char* body, int length,
                                              const char* transportError, int timedOut) {
    frogjump::platform::HttpResponse response;
    response.status = status;
    // The explicit length keeps zero bytes inside the body.
    response.body.assign(body, static_cast<size_t>(length));
    response.transportError = transportError;
    response.timedOut = timedOut != 0;
    frogjump::platform::FetchTransport::OnDone(id, std::move(response));
}
}
