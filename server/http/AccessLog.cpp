#include "server/http/AccessLog.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <iterator>

#include "protocol/Utf8.h"
#include "server/Log.h"
#include "server/Metrics.h"

namespace frogjump::server {
namespace {

// Longer fields are cut: the line must stay readable, and the start shows what was asked.
constexpr std::size_t LOGGED_FIELD_BYTES = 256;

// Into a std::string or a fmt::memory_buffer, which share this form of append.
template <typename Out>
void Append(Out& out, std::string_view text) {
    out.append(text.data(), text.data() + text.size());
}

bool IsPrintable(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F;
}

// A field of the line as it stands: bytes other than printable ASCII are written as %XX.
template <typename Out>
void AppendPrintable(Out& out, std::string_view text) {
    std::string_view shown = text.substr(0, LOGGED_FIELD_BYTES);
    if (shown.empty()) {
        out.push_back('-');
        return;
    }
    for (char c : shown) {
        if (IsPrintable(c)) {
            out.push_back(c);
        } else {
            fmt::format_to(std::back_inserter(out), "%{:02X}", static_cast<unsigned char>(c));
        }
    }
    if (text.size() > LOGGED_FIELD_BYTES) {
        Append(out, "...");
    }
}

// Free text, in quotes: readable characters (Chinese included) as they are; quotes,
// backslashes, control and format characters escaped as in JSON, bytes that are not UTF-8 as
// \xXX.
template <typename Out>
void AppendQuoted(Out& out, std::string_view text) {
    out.push_back('"');
    std::size_t at = 0;
    while (at < text.size() && at < LOGGED_FIELD_BYTES) {
        std::size_t start = at;
        auto character = protocol::NextCharacter(text, at);
        if (!character) {
            fmt::format_to(std::back_inserter(out), "\\x{:02X}",
                           static_cast<unsigned char>(text[start]));
        } else if (*character == '"' || *character == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(*character));
        } else if (protocol::IsControlOrFormat(*character)) {
            fmt::format_to(std::back_inserter(out), "\\u{:04X}",
                           static_cast<std::uint32_t>(*character));
        } else {
            Append(out, text.substr(start, at - start));
        }
    }
    out.push_back('"');
    if (at < text.size()) {
        Append(out, "...");
    }
}

}  // namespace

void AccessNote::Arrived(std::string_view method, std::string_view target, std::string_view client,
                         std::chrono::steady_clock::time_point firstByte) {
    _endpoint.clear();
    _client.clear();
    AppendPrintable(_client, client);
    _method.clear();
    AppendPrintable(_method, method);
    _path.clear();
    AppendPrintable(_path, target.substr(0, target.find('?')));
    _firstByte = firstByte;
}

void AccessNote::Write(unsigned status, std::string_view uid, std::string_view reason,
                       std::string_view refusal) const {
    auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _firstByte);
    Metrics::Shared().CountRequest(_endpoint, status, elapsed.count() / 1000, refusal);
    // One buffer on the stack for the whole line, its format parsed when compiled: this runs
    // for every request.
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), FMT_COMPILE("{} {} {} {} {:.1f}ms"), _client, _method,
                   _path, status, elapsed.count());
    if (!uid.empty()) {
        Append(line, " uid=");
        AppendPrintable(line, uid);
    }
    if (!reason.empty()) {
        Append(line, " reason=");
        AppendQuoted(line, reason);
    }
    // A failure of the server has a line of its own with the cause; this one says who met it.
    LogLine(status >= 500 ? LogLevel::Warning : LogLevel::Info,
            std::string_view(line.data(), line.size()));
}

}  // namespace frogjump::server
