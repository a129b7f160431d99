#include "protocol/WatchEvent.h"

namespace frogjump::protocol {

std::string PutEvent(const Json& value) {
    // JSON text never holds a raw newline, so one data line carries the whole value.
    return "event: put\ndata: " + DumpJson(Json{{"path", "/"}, {"data", value}}) + "\n\n";
}

std::string CancelEvent(Status status, std::string_view message) {
    return "event: cancel\ndata: " + DumpJson(ErrorBody(status, message)) + "\n\n";
}

}  // namespace frogjump::protocol
