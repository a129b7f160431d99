#include "platform/hosted/http/HttpBackend.h"

#include <fmt/format.h>

#include "platform/hosted/BackendError.h"
#include "platform/hosted/ValueJson.h"
#include "platform/hosted/http/HttpAnswer.h"
#include "platform/hosted/http/HttpWatch.h"
#include "platform/hosted/http/JsonExchange.h"
#include "protocol/Paths.h"

namespace frogjump::platform {
namespace {

using protocol::Json;

constexpr int HEALTH_ATTEMPTS = 3;
constexpr auto HEALTH_TIMEOUT = std::chrono::milliseconds(2000);
constexpr auto HEALTH_RETRY_DELAY = std::chrono::milliseconds(500);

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
        Json value = child.is_object() ? child.value("value", Json()) : Json();
        children.emplace_back(StringField(child, "key"), FromJson(value));
    }
    return DataSnapshot(KeyOf(query), std::move(children));
}

}  // namespace

HttpBackend::HttpBackend(HttpBackendOptions options)
    : _options(std::move(options)), _dispatcher(CurrentDispatcher()), _worker(_options.caFile) {
    while (_options.baseUrl.ends_with('/')) {
        _options.baseUrl.pop_back();
    }
}

HttpBackend::~HttpBackend() = default;

std::string HttpBackend::TreeUrl(const QueryDefinition& query) const {
    std::string url = _options.baseUrl + std::string(protocol::DB_PREFIX);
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
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        url += (i == 0 ? '?' : '&') + parameters[i];
    }
    return url;
}

Task<User> HttpBackend::SignIn(std::string idToken) {
    HttpRequest request = JsonPost(_options.baseUrl + std::string(protocol::SIGN_IN_PATH),
                                   Json{{"idToken", idToken}}, _options.requestTimeout);
    return ExchangeJson<User>(_worker, std::move(request), "sign-in", [this](const Json& answer) {
        User user{StringField(answer, "uid"), StringField(answer, "displayName"),
                  StringField(answer, "photoUrl")};
        std::string token = StringField(answer, "sessionToken");
        std::lock_guard lock(_sessionMutex);
        _user = user;
        _sessionToken = std::move(token);
        return user;
    });
}

std::optional<User> HttpBackend::CurrentUser() const {
    std::lock_guard lock(_sessionMutex);
    return _user;
}

Task<DataSnapshot> HttpBackend::Read(QueryDefinition query) {
    HttpRequest request;
    request.url = TreeUrl(query);
    request.timeout = _options.requestTimeout;
    std::string what = "reading " + query.Path();
    return ExchangeJson<DataSnapshot>(
        _worker, std::move(request), std::move(what),
        [query](const Json& answer) { return SnapshotOf(query, answer); });
}

std::unique_ptr<Subscription> HttpBackend::Watch(QueryDefinition query, WatchSink sink) {
    return std::make_unique<HttpWatch>(_worker, _dispatcher, TreeUrl(query), query.Path(),
                                       std::move(sink));
}

Task<Value> HttpBackend::Call(std::string name, Value data) {
    HttpRequest request =
        JsonPost(_options.baseUrl + std::string(protocol::FUNCTIONS_PREFIX) + PercentEncoded(name),
                 Json{{"data", ToJson(data)}}, _options.requestTimeout);
    {
        std::lock_guard lock(_sessionMutex);
        if (!_sessionToken.empty()) {
            request.headers.push_back("Authorization: Bearer " + _sessionToken);
        }
    }
    return ExchangeJson<Value>(_worker, std::move(request),
                               fmt::format("the function \"{}\"", name), [](const Json& answer) {
                                   if (!answer.is_object() || !answer.contains("result")) {
                                       throw BackendError(protocol::Status::Internal,
                                                          "a function answered without \"result\"");
                                   }
                                   return FromJson(answer["result"]);
                               });
}

void HttpBackend::CheckHealth(std::function<void(DependencyStatus)> continuation) {
    CheckHealthAttempt(HEALTH_ATTEMPTS, CurlWorker::Clock::now(), std::move(continuation));
}

void HttpBackend::CheckHealthAttempt(int attemptsLeft, CurlWorker::Clock::time_point notBefore,
                                     std::function<void(DependencyStatus)> continuation) {
    CurlWorker::Transfer transfer;
    transfer.request.url = _options.baseUrl + std::string(protocol::HEALTH_PATH);
    transfer.request.timeout = HEALTH_TIMEOUT;
    transfer.notBefore = notBefore;
    transfer.onDone = [this, attemptsLeft, continuation](HttpResponse response) {
        DependencyStatus status = DependencyStatus::Unhealthy;
        if (!response.transportError.empty()) {
            status = DependencyStatus::Unreachable;
        } else if (response.status == 200) {
            auto body = protocol::ParseJson(response.body);
            if (body && body->is_object() && body->value("status", Json()) == "available") {
                status = DependencyStatus::Available;
            }
        }
        if (status == DependencyStatus::Available || attemptsLeft <= 1) {
            continuation(status);
        } else {
            CheckHealthAttempt(attemptsLeft - 1, CurlWorker::Clock::now() + HEALTH_RETRY_DELAY,
                               continuation);
        }
    };
    _worker.Start(std::move(transfer));
}

}  // namespace frogjump::platform
