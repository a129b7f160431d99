/*
 * Builds a POST request with a JSON body and its content type but does not send it, so callers can
 * still add headers.
 */
#include "platform/hosted/http/JsonExchange.h"

namespace frogjump::platform {

HttpRequest JsonPost(std::string url, const protocol::Json& body,
                     std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {"Content-Type: application/json"};
    request.body = protocol::DumpJson(body);
    request.timeout = timeout;
    return request;
}

}  // namespace frogjump::platform
