/*
 * Translates backend operations into HTTP requests and their JSON answers into snapshots, values
 * and sessions. Reads, calls and sign-ins run through Retrying, which starts an ExchangeJson for
 * each attempt; watches are handed to HttpWatch, and health checks use the transport directly.
 * SignIn and RenewSession both get a session from StartSession and store it with Install, and
 * calls send its token. A call renews the session in the background when it is nearly over, or
 * waits for a renewal and repeats once when the server refuses it.
 */
#include "platform/hosted/http/HttpBackend.h"

#include <fmt/format.h>

#include "platform/hosted/BackendError.h"
#include "platform/hosted/IdempotencyKey.h"
#include "platform/hosted/ValueJson.h"
#include "platform/hosted/http/HttpAnswer.h"
#include "platform/hosted/http/HttpWatch.h"
#include "platform/hosted/http/JsonExchange.h"
#include "platform/hosted/http/Retrying.h"
#include "platform/services/Log.h"
#include "protocol/Paths.h"

namespace frogjump::platform {
namespace {

using protocol::Json;

// If every attempt times out, the answer takes about 7 seconds: three times 2000 ms and two pauses
// of 500 ms.
constexpr int HEALTH_ATTEMPTS = 3;
constexpr auto HEALTH_TIMEOUT = std::chrono::milliseconds(2000);
constexpr auto HEALTH_RETRY_DELAY = std::chrono::milliseconds(500);

// The root of the tree has no segments and gets an empty key.
std::string KeyOf(const QueryDefinition& query) {
    return query.segments.empty() ? "" : query.segments.back();
}

// A plain read answers the value; a ranked read the list of {key, value} in order.
DataSnapshot SnapshotOf(const QueryDefinition& query, const Json& answer) {
    if (!query.IsRanked()) {
        return DataSnapshot(KeyOf(query), FromJson(answer));
    }
    if (!answer.is_array()) {
        throw BackendError(protocol::Status::Internal, "a ranked read did not answer a list");
    }
    std::vector<DataSnapshot> children;
    for (const Json& child : answer) {
        // A missing value is read as null, which stands for nothing. A child that is not an object
        // is refused by StringField on the next line.
        Json value = child.is_object() ? child.value("value", Json()) : Json();
        children.emplace_back(StringField(child, "key"), FromJson(value));
    }
    return DataSnapshot(KeyOf(query), std::move(children));
}

}  // namespace

HttpBackend::HttpBackend(HttpBackendOptions options)
    : _options(std::move(options)),
      _dispatcher(CurrentDispatcher()),
      _transport(MakeHttpTransport(_options.caFile)) {
    // Paths are appended to the base as they are, so slashes at its end would be doubled.
    while (_options.baseUrl.ends_with('/')) {
        _options.baseUrl.pop_back();
    }
}

// _transport is declared last and so destroyed first. That joins its worker thread, so no
// transport callback can touch the other members once they are gone.
HttpBackend::~HttpBackend() = default;

std::string HttpBackend::TreeUrl(const QueryDefinition& query) const {
    std::string url = _options.baseUrl + std::string(protocol::DB_PREFIX);
    // Each segment is encoded on its own, so a slash inside one stays part of it: "scores" and
    // "a/b" give /scores/a%2Fb. The root is written as a single slash.
    for (const std::string& segment : query.segments) {
        url += '/' + PercentEncoded(segment);
    }
    if (query.segments.empty()) {
        url += '/';
    }
    std::vector<std::string> parameters;
    if (query.orderBy) {
        parameters.push_back(
            fmt::format("{}={}", protocol::ORDER_BY, PercentEncoded(*query.orderBy)));
    }
    if (query.limit) {
        parameters.push_back(
            fmt::format("{}={}", query.fromEnd ? protocol::LIMIT_TO_LAST : protocol::LIMIT_TO_FIRST,
                        *query.limit));
    }
    // Ordering by "points" with the last 10 wanted gives ?ORDER_BY=points&LIMIT_TO_LAST=10, with
    // the parameter names taken from the protocol constants.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        url += (i == 0 ? '?' : '&') + parameters[i];
    }
    return url;
}

// Only fetches the session and stores nothing, so that RenewSession can check whose it is before
// installing it.
Task<HttpBackend::Session> HttpBackend::StartSession(std::string idToken) {
    HttpRequest request = JsonPost(_options.baseUrl + std::string(protocol::SIGN_IN_PATH),
                                   Json{{"idToken", idToken}}, _options.requestTimeout);
    return Retrying<Session>(
        [this, request](std::chrono::milliseconds timeout) mutable {
            request.timeout = timeout;
            return ExchangeJson<Session>(*_transport, request, "sign-in", [](const Json& answer) {
                auto lifetime = answer.is_object() && answer.contains("expiresIn")
                                    ? protocol::AsInt64(answer["expiresIn"])
                                    : std::nullopt;
                // A lifetime of zero or less would make NearlyExpired true from the start, and
                // every call would ask for a renewal.
                if (!lifetime || *lifetime <= 0) {
                    throw BackendError(protocol::Status::Internal,
                                       "the sign-in answer lacks a positive \"expiresIn\"");
                }
                return Session{User{StringField(answer, "uid"), StringField(answer, "displayName"),
                                    StringField(answer, "photoUrl")},
                               StringField(answer, "sessionToken"), static_cast<double>(*lifetime)};
            });
        },
        _options.retryBudget, _options.requestTimeout);
}

Task<User> HttpBackend::SignIn(std::string idToken) {
    Session session = co_await StartSession(std::move(idToken));
    // Reached only on success: a failed sign-in leaves the earlier user and session in place.
    Install(session);
    co_return session.user;
}

void HttpBackend::Install(const Session& session) {
    _user = session.user;
    _sessionToken = session.token;
    _sessionLifetime = session.lifetimeSeconds;
    // Counted from the arrival of the answer on the runtime clock, so the server's clock and the
    // player's need not agree.
    _sessionExpiresAt = RuntimeSeconds() + session.lifetimeSeconds;
}

std::optional<User> HttpBackend::CurrentUser() const {
    return _user;
}

Task<DataSnapshot> HttpBackend::Read(QueryDefinition query) {
    HttpRequest request;
    request.url = TreeUrl(query);
    std::string what = "reading " + query.Path();
    return Retrying<DataSnapshot>(
        [this, request, what, query](std::chrono::milliseconds timeout) mutable {
            request.timeout = timeout;
            return ExchangeJson<DataSnapshot>(
                *_transport, request, what,
                [query](const Json& answer) { return SnapshotOf(query, answer); });
        },
        _options.retryBudget, _options.requestTimeout);
}

std::unique_ptr<Subscription> HttpBackend::Watch(QueryDefinition query, WatchSink sink) {
    return std::make_unique<HttpWatch>(*_transport, _dispatcher, TreeUrl(query), query.Path(),
                                       std::move(sink));
}

Task<Value> HttpBackend::Call(std::string name, Value data, std::string idempotencyKey) {
    // The key is fixed here, above the retries and the repeat after a renewal, so that every
    // sending of this call carries the same one.
    if (idempotencyKey.empty()) {
        idempotencyKey = NewIdempotencyKey();
    }
    return CallInSession(std::move(name), std::move(data), std::move(idempotencyKey));
}

Task<Value> HttpBackend::CallInSession(std::string name, Value data, std::string idempotencyKey) {
    if (NearlyExpired()) {
        // The session still has a while to go: the call goes ahead with it meanwhile.
        Renew().Forget();
    }
    // Carries the error out of the catch block, because C++ does not allow co_await inside a
    // handler.
    std::optional<BackendError> refused;
    try {
        co_return co_await CallOnce(name, data, idempotencyKey);
    } catch (const BackendError& error) {
        // A new sign-in helps only against an expired session. Other errors, a call made without a
        // session and a backend without a token source go straight to the caller.
        if (error.StatusName() != protocol::StatusName(protocol::Status::Unauthenticated) ||
            !_idTokenSource || _sessionToken.empty()) {
            throw;
        }
        refused = error;
    }
    Log::Warning(fmt::format("The session was refused ({}); signing in again", refused->what()));
    // Joins a renewal that is already under way. If it fails, its error reaches the caller in
    // place of the first refusal.
    co_await Renew();
    // Outside the try block, so a second refusal is final and the call cannot loop.
    co_return co_await CallOnce(std::move(name), std::move(data), std::move(idempotencyKey));
}

// The call with its retries; each attempt carries the session of its moment.
Task<Value> HttpBackend::CallOnce(std::string name, Value data, std::string idempotencyKey) {
    std::string what = fmt::format("the function \"{}\"", name);
    return Retrying<Value>(
        [this, name, data, idempotencyKey, what](std::chrono::milliseconds timeout) {
            HttpRequest request = JsonPost(
                _options.baseUrl + std::string(protocol::FUNCTIONS_PREFIX) + PercentEncoded(name),
                Json{{"data", ToJson(data)}}, timeout);
            request.headers.push_back(
                fmt::format("{}: {}", protocol::IDEMPOTENCY_KEY_HEADER, idempotencyKey));
            if (!_sessionToken.empty()) {
                request.headers.push_back("Authorization: Bearer " + _sessionToken);
            }
            return ExchangeJson<Value>(
                *_transport, std::move(request), what, [](const Json& answer) {
                    // The field must be there, but it may be null: that is a function that
                    // returned nothing.
                    if (!answer.is_object() || !answer.contains("result")) {
                        throw BackendError(protocol::Status::Internal,
                                           "a function answered without \"result\"");
                    }
                    return FromJson(answer["result"]);
                });
        },
        _options.retryBudget, _options.requestTimeout);
}

// A session of 3600 seconds installed at second 100 ends at 3700 and counts as nearly expired from
// 3340 on. There is no timer: this is checked when a call begins.
bool HttpBackend::NearlyExpired() const {
    return _idTokenSource && !_sessionToken.empty() &&
           RuntimeSeconds() >= _sessionExpiresAt - _sessionLifetime / 10;
}

// Calls that find the session expired at the same moment share one renewal.
Task<> HttpBackend::Renew() {
    // A completed renewal stays here until the next one is needed and is then replaced, since the
    // session it brought may have run out in turn.
    if (!_renewal || _renewal->IsCompleted()) {
        _renewal = RenewSession();
    }
    return *_renewal;
}

Task<> HttpBackend::RenewSession() {
    // Calls the source unchecked: both paths that lead to Renew have made sure that it is set.
    std::string idToken = co_await _idTokenSource();
    Session session = co_await StartSession(std::move(idToken));
    // Compared before Install, so that calls do not carry on under another player's account. On a
    // mismatch the old user and session stay as they were.
    if (!_user || session.user.userId != _user->userId) {
        throw BackendError(protocol::Status::Unauthenticated,
                           "the renewed sign-in is another player's; sign in again");
    }
    Install(session);
    Log::Info("The session was renewed");
}

// The continuation is called directly from the transport's callback, not through the dispatcher;
// with CurlWorker that is the worker thread.
void HttpBackend::CheckHealth(std::function<void(DependencyStatus)> continuation) {
    CheckHealthAttempt(HEALTH_ATTEMPTS, HttpTransport::Clock::now(), std::move(continuation));
}

void HttpBackend::CheckHealthAttempt(int attemptsLeft, HttpTransport::Clock::time_point notBefore,
                                     std::function<void(DependencyStatus)> continuation) {
    HttpTransport::Transfer transfer;
    transfer.request.url = _options.baseUrl + std::string(protocol::HEALTH_PATH);
    transfer.request.timeout = HEALTH_TIMEOUT;
    transfer.notBefore = notBefore;
    transfer.onDone = [this, attemptsLeft, continuation](HttpResponse response) {
        // Stays Unhealthy for a server that answers but does not report itself available, such as
        // a 503 or a 200 with another body.
        DependencyStatus status = DependencyStatus::Unhealthy;
        if (response.untrusted) {
            // Final: asking again finds the same certificate.
            Log::Error(fmt::format("The certificate of {} is not trusted: {}", _options.baseUrl,
                                   response.transportError));
            continuation(DependencyStatus::Untrusted);
            return;
        }
        if (!response.transportError.empty()) {
            status = DependencyStatus::Unreachable;
        } else if (response.status == 200) {
            auto body = protocol::ParseJson(response.body);
            if (body && body->is_object() && body->value("status", Json()) == "available") {
                status = DependencyStatus::Available;
            }
        }
        // Counts 3, 2, 1, and the last attempt reports whatever it found. The pause before a
        // repeat is left to the transport through notBefore, so no thread sleeps for it.
        if (status == DependencyStatus::Available || attemptsLeft <= 1) {
            continuation(status);
        } else {
            CheckHealthAttempt(attemptsLeft - 1, HttpTransport::Clock::now() + HEALTH_RETRY_DELAY,
                               continuation);
        }
    };
    _transport->Start(std::move(transfer));
}

}  // namespace frogjump::platform
