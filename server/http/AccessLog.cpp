#include "server/http/AccessLog.h"

#include <fmt/format.h>

#include "protocol/Json.h"
#include "server/Log.h"
#include "server/Metrics.h"

namespace frogjump::server {
namespace {

// Longer paths are cut: the line must stay readable, and the start shows what was asked.
constexpr std::size_t LOGGED_PATH_BYTES = 256;

// Bytes that could break the line or fool a reader of the log are written as %XX.
std::string Printable(std::string_view text) {
    std::string printable;
    for (char c : text.substr(0, LOGGED_PATH_BYTES)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            printable += c;
        } else {
            printable += fmt::format("%{:02X}", byte);
        }
    }
    if (text.size() > LOGGED_PATH_BYTES) {
        printable += "...";
    }
    return printable.empty() ? "-" : printable;
}

}  // namespace

AccessNote::AccessNote(std::string_view method, std::string_view target)
    : _method(Printable(method)), _path(Printable(target.substr(0, target.find('?')))) {}

void AccessNote::Write(unsigned status, std::string_view uid, std::string_view reason,
                       std::string_view refusal) const {
    auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _arrived);
    Metrics::Shared().CountRequest(_endpoint, status, elapsed.count() / 1000, refusal);
    std::string line = fmt::format("{} {} {} {:.1f}ms", _method, _path, status, elapsed.count());
    if (!uid.empty()) {
        line += fmt::format(" uid={}", Printable(uid));
    }
    if (!reason.empty()) {
        // As a JSON string: quoted, with line breaks and bytes that are not UTF-8 escaped.
        line += " reason=" + protocol::DumpJson(protocol::Json(std::string(reason)));
    }
    LogLine(line);
}

}  // namespace frogjump::server
