#pragma once

#include <string>

#include "platform/hosted/http/HttpTransport.h"
#include "protocol/Json.h"

namespace frogjump::platform {

// The JSON answer of a frogjump-server call. Throws BackendError: the server's own status and
// message for a refusal, UNAVAILABLE when no answer came (or not in time), INTERNAL for an
// answer that is not what the wire format promises. `what` names the call in messages.
protocol::Json JsonAnswer(const HttpResponse& response, const std::string& what);

// The string under `name` of an answer; INTERNAL when it is missing or of another kind.
std::string StringField(const protocol::Json& answer, const char* name);

// `text` with every byte but letters, digits and -._~ percent-encoded, for one path segment.
std::string PercentEncoded(const std::string& text);

}  // namespace frogjump::platform
