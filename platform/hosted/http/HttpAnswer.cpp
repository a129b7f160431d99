/*
 * Turns a finished HTTP exchange into JSON or a BackendError, and holds two helpers for reading
 * answers and building URLs. JsonAnswer sorts failures from the outside in: first the transport,
 * then the HTTP status, then the body. Callers therefore only see the body of a 200 answer that
 * parsed.
 */
#include "platform/hosted/http/HttpAnswer.h"

#include <fmt/format.h>

#include <cctype>

#include "platform/hosted/BackendError.h"

namespace frogjump::platform {
namespace {

using protocol::Json;
using protocol::Status;

// The status a refusal names, or the one its HTTP code stands for.
BackendError Refusal(const HttpResponse& response, const std::optional<Json>& body,
                     const std::string& what) {
    // The server's own words count only when status and message are both strings. Otherwise the
    // HTTP code decides, so a plain-text error page still gets a status.
    if (body && body->is_object() && body->contains("error")) {
        const Json& error = (*body)["error"];
        if (error.is_object() && error.value("status", Json()).is_string() &&
            error.value("message", Json()).is_string()) {
            return BackendError(error["status"].get<std::string>(),
                                error["message"].get<std::string>());
        }
    }
    // The named codes must come before the range: 409 becomes InvalidArgument, 502 becomes
    // Internal.
    Status status = response.status == 401   ? Status::Unauthenticated
                    : response.status == 403 ? Status::PermissionDenied
                    : response.status == 404 ? Status::NotFound
                    : response.status == 429 ? Status::ResourceExhausted
                    : response.status == 503 ? Status::Unavailable
                    : response.status < 500  ? Status::InvalidArgument
                                             : Status::Internal;
    return BackendError(status, fmt::format("{} was refused with HTTP {}", what, response.status));
}

}  // namespace

Json JsonAnswer(const HttpResponse& response, const std::string& what) {
    // Timeouts and trust failures carry a transportError as well, so they are tested before the
    // general case.
    if (response.timedOut) {
        throw BackendError(Status::Unavailable,
                           fmt::format("{}: the backend did not answer in time", what),
                           BackendError::Reach::TimedOut);
    }
    if (response.untrusted) {
        throw BackendError(Status::Unavailable,
                           fmt::format("{}: the backend's certificate is not trusted: {}", what,
                                       response.transportError),
                           BackendError::Reach::Untrusted);
    }
    if (!response.transportError.empty()) {
        throw BackendError(
            Status::Unavailable,
            fmt::format("{}: cannot reach the backend: {}", what, response.transportError),
            BackendError::Reach::Unreachable);
    }
    // Parsed before the status check because a refusal may explain itself in JSON. A body that
    // does not parse is an error of its own only with a 200.
    std::optional<Json> body = protocol::ParseJson(response.body);
    if (response.status != 200) {
        throw Refusal(response, body, what);
    }
    if (!body) {
        throw BackendError(Status::Internal, fmt::format("{}: the answer is not JSON", what));
    }
    return *body;
}

std::string StringField(const Json& answer, const char* name) {
    // An answer that is not an object is treated like one without the field.
    auto found = answer.is_object() ? answer.find(name) : answer.end();
    if (found == answer.end() || !found->is_string()) {
        throw BackendError(Status::Internal,
                           fmt::format("the backend's answer lacks the string \"{}\"", name));
    }
    return found->get<std::string>();
}

std::string PercentEncoded(const std::string& text) {
    std::string encoded;
    // Unsigned, because std::isalnum is undefined for negative values. The UTF-8 text "a/é"
    // becomes a%2Fé's two bytes, a%2F%C3%A9, so a slash in a name cannot split the path.
    for (unsigned char byte : text) {
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += static_cast<char>(byte);
        } else {
            encoded += fmt::format("%{:02X}", byte);
        }
    }
    return encoded;
}

}  // namespace frogjump::platform
