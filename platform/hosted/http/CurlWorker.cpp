/*
 * Takes HTTP transfers from other threads and carries them out on a single worker thread with one
 * libcurl multi handle. A transfer moves from _incoming to _waiting until its start time, then to
 * _active while libcurl runs it, and leaves through Finish, or silently if it was cancelled. Only
 * _incoming and _stopping change hands between threads and need _mutex; _waiting and _active
 * belong to the worker. On destruction the worker answers its waiting and active transfers with a
 * shutdown error and is joined before the multi handle goes.
 */
#include "platform/hosted/http/CurlWorker.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace frogjump::platform {
namespace {

constexpr long CONNECT_TIMEOUT_MS = 5000;
// The server sends a keep-alive every 30 s; a stream silent for longer than this is dead.
constexpr long STREAM_STALL_SECONDS = 75;
// Bounds one sleep of the loop, so a cancelled flag that is set without a Wake is still noticed
// after about a second.
constexpr int LONGEST_POLL_MS = 1000;

// The static runs curl_global_init once, even with several threads here, and keeps its result, so
// later constructions fail the same way.
void InitializeCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("libcurl failed to start: ") +
                                 curl_easy_strerror(result));
    }
}

// An unreadable CA file counts too, so a wrong caFile is reported as a trust problem and not as an
// unreachable server.
bool IsTrustFailure(CURLcode result) {
    return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE ||
           result == CURLE_SSL_ISSUER_ERROR || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

}  // namespace

// One transfer in libcurl's hands. libcurl keeps raw pointers to this object and its error buffer,
// so it is held by unique_ptr and must not move while the easy handle lives.
struct CurlWorker::Active {
    Transfer transfer;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
    std::string tooLarge;  // why the body was cut off, if it was

    ~Active() {
        // The easy handle goes first because it refers to the header list, which libcurl does not
        // copy. Both calls accept null, which FinishAll relies on for transfers that never
        // started.
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    bool Cancelled() const { return transfer.cancelled && transfer.cancelled->load(); }

    // Returning anything but the chunk's size makes libcurl abort the transfer. Only a 200 body is
    // streamed to onChunk; other answers are collected, so that the text of a refusal reaches
    // onDone.
    static size_t OnData(char* data, size_t size, size_t count, void* self) {
        auto& active = *static_cast<Active*>(self);
        if (active.Cancelled()) {
            return CURL_WRITEFUNC_ERROR;
        }
        std::string_view chunk(data, size * count);
        std::size_t limit = active.transfer.request.maxBodyBytes;
        // Zero means no limit. With a limit of 100 and 90 bytes held, 10 more pass and 20 more end
        // the transfer.
        if (limit != 0 && active.body.size() + chunk.size() > limit) {
            active.tooLarge = fmt::format("the answer is larger than {} bytes", limit);
            return CURL_WRITEFUNC_ERROR;
        }
        long status = 0;
        curl_easy_getinfo(active.easy, CURLINFO_RESPONSE_CODE, &status);
        if (active.transfer.onChunk && status == 200) {
            active.transfer.onChunk(chunk);
        } else {
            active.body.append(chunk);
        }
        return chunk.size();
    }
};

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& caFile) {
    return std::make_unique<CurlWorker>(caFile);
}

CurlWorker::CurlWorker(std::string caFile) : _caFile(std::move(caFile)) {
    InitializeCurlOnce();
    _multi = curl_multi_init();
    if (_multi == nullptr) {
        throw std::runtime_error("libcurl could not make a multi handle");
    }
    // Started last, because Run uses _multi at once and a throw above must not leave a running
    // thread behind.
    _thread = std::thread([this] { Run(); });
}

CurlWorker::~CurlWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    Wake();
    // The join waits for callbacks still running, so the destructor must not be called from one of
    // them.
    _thread.join();
    curl_multi_cleanup(Multi(_multi));
}

void CurlWorker::Start(Transfer transfer) {
    {
        std::lock_guard lock(_mutex);
        _incoming.push_back(std::move(transfer));
    }
    Wake();
}

void CurlWorker::Wake() {
    // libcurl allows this call from other threads. A wakeup sent before the poll begins makes that
    // poll return at once, so a transfer queued in between is not left waiting.
    curl_multi_wakeup(Multi(_multi));
}

void CurlWorker::Run() {
    bool stopping = false;
    while (true) {
        // Comes before the stop check, so that transfers queued before the stop still reach
        // FinishAll.
        TakeIncoming(stopping);
        if (stopping) {
            break;
        }
        StartDue();
        DropCancelled();
        int running = 0;
        curl_multi_perform(Multi(_multi), &running);
        FinishDone();
        curl_multi_poll(Multi(_multi), nullptr, 0, MillisecondsToNextStart(), nullptr);
    }
    FinishAll();
}

void CurlWorker::TakeIncoming(bool& stopping) {
    std::lock_guard lock(_mutex);
    for (Transfer& transfer : _incoming) {
        _waiting.push_back(std::move(transfer));
    }
    _incoming.clear();
    stopping = _stopping;
}

void CurlWorker::StartDue() {
    auto now = Clock::now();
    // Moves the transfers that must still wait to the front, both groups keeping their order. With
    // start times of +200, -1 and +50 ms from now, the first and third stay and the second starts.
    auto due = std::stable_partition(_waiting.begin(), _waiting.end(),
                                     [&](const Transfer& t) { return t.notBefore > now; });
    for (auto transfer = due; transfer != _waiting.end(); ++transfer) {
        auto active = std::make_unique<Active>();
        active->transfer = std::move(*transfer);
        const HttpRequest& request = active->transfer.request;
        CURL* easy = active->easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which would disturb the other
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!_caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, _caFile.c_str());
        }
        // A timeout of zero marks a long-lived stream: it has no total limit and ends only when it
        // stalls.
        if (request.timeout.count() > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        } else {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, STREAM_STALL_SECONDS);
        }
        if (request.method == "POST") {
            // The size must be set before the body: libcurl copies that many bytes, and would
            // otherwise stop at the first zero byte.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        }
        for (const std::string& header : request.headers) {
            active->headers = curl_slist_append(active->headers, header.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active->headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Active::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, active.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, active->error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, active.get());
        curl_multi_add_handle(Multi(_multi), easy);
        _active.push_back(std::move(active));
    }
    _waiting.erase(due, _waiting.end());
}

void CurlWorker::DropCancelled() {
    std::erase_if(_waiting, [](const Transfer& t) { return t.cancelled && t.cancelled->load(); });
    std::erase_if(_active, [this](const std::unique_ptr<Active>& active) {
        if (!active->Cancelled()) {
            return false;
        }
        curl_multi_remove_handle(Multi(_multi), active->easy);
        return true;
    });
}

void CurlWorker::FinishDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(_multi), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Active* done = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
        // Read before the handle is removed below, since that invalidates the message.
        CURLcode result = message->data.result;
        HttpResponse response;
        curl_easy_getinfo(done->easy, CURLINFO_RESPONSE_CODE, &response.status);
        if (result != CURLE_OK) {
            // The size limit comes first because libcurl itself knows it only as a failed write.
            response.transportError = !done->tooLarge.empty() ? done->tooLarge
                                      : done->error[0]        ? done->error
                                                              : curl_easy_strerror(result);
            response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
            response.untrusted = IsTrustFailure(result);
        }
        response.body = std::move(done->body);
        curl_multi_remove_handle(Multi(_multi), done->easy);
        auto owned = std::find_if(_active.begin(), _active.end(),
                                  [&](const auto& active) { return active.get() == done; });
        // Taken out of _active but kept alive until its callback has returned.
        std::unique_ptr<Active> finished = std::move(*owned);
        _active.erase(owned);
        Finish(*finished, std::move(response));
    }
}

// A start 300 ms away gives 300, one 5000 ms away gives 1000, and one already past gives 0.
int CurlWorker::MillisecondsToNextStart() const {
    auto wait = std::chrono::milliseconds(LONGEST_POLL_MS);
    auto now = Clock::now();
    for (const Transfer& transfer : _waiting) {
        wait = std::min(
            wait, std::chrono::duration_cast<std::chrono::milliseconds>(transfer.notBefore - now));
    }
    return static_cast<int>(std::max<long>(wait.count(), 0));
}

void CurlWorker::FinishAll() {
    HttpResponse closed;
    closed.transportError = "the client was shut down";
    for (auto& active : _active) {
        curl_multi_remove_handle(Multi(_multi), active->easy);
        Finish(*active, closed);
    }
    _active.clear();
    for (Transfer& transfer : _waiting) {
        // Wrapped so that Finish applies the same cancellation check to a transfer that never
        // started.
        Active never;
        never.transfer = std::move(transfer);
        Finish(never, closed);
    }
    _waiting.clear();
}

void CurlWorker::Finish(Active& active, HttpResponse response) {
    if (!active.Cancelled() && active.transfer.onDone) {
        active.transfer.onDone(std::move(response));
    }
}

}  // namespace frogjump::platform
