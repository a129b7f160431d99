/*
 * Turns a status, header fields and a body into the head and body buffers that go out on the wire.
 * The builders start a head with the status line, append fields as plain text and pass it to one
 * closing step, which adds the blank line. Since a finished head is still only text, a kept one
 * can be reopened and extended instead of being encoded again.
 */
#include "server/http/EncodedAnswer.h"

#include <fmt/format.h>

#include <iterator>

#include "server/Api.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;

// Room for the status line and the usual fields, so that the head grows in one allocation.
constexpr std::size_t HEAD_BYTES = 160;

std::string StatusLine(unsigned status) {
    std::string line;
    line.reserve(HEAD_BYTES);
    fmt::format_to(std::back_inserter(line), "HTTP/1.1 {} {}\r\n", status,
                   Std(http::obsolete_reason(http::int_to_status(status))));
    return line;
}

void AddField(std::string& head, std::string_view name, std::string_view value) {
    head.append(name).append(": ").append(value).append("\r\n");
}

// Ends the head, so no field can be added after this. A Content-Length has to be worked out before
// the call, because `headOnly` drops the body here.
EncodedAnswer Finished(std::string head, std::string body, bool keepAlive, bool headOnly) {
    head += "\r\n";
    if (headOnly) {
        body.clear();
    }
    return {std::move(head), std::move(body), keepAlive};
}

}  // namespace

EncodedAnswer EncodeAnswer(unsigned status, std::string_view mediaType,
                           const std::vector<std::pair<std::string, std::string>>& fields,
                           std::string body, bool keepAlive, bool headOnly) {
    std::string head = StatusLine(status);
    AddField(head, "Content-Type", mediaType);
    for (const auto& [name, value] : fields) {
        AddField(head, name, value);
    }
    if (!keepAlive) {
        AddField(head, "Connection", "close");
    }
    AddField(head, "Content-Length", fmt::format_int(body.size()).c_str());
    return Finished(std::move(head), std::move(body), keepAlive, headOnly);
}

// `kept` has to hold its own head and body, as its `shared` is not looked at. Its Content-Length
// is carried over, so a HEAD still states the full length.
EncodedAnswer Reshaped(const EncodedAnswer& kept, bool keepAlive, bool headOnly) {
    std::string head = kept.head.substr(0, kept.head.size() - 2);  // without the blank line
    if (!keepAlive) {
        AddField(head, "Connection", "close");
    }
    return Finished(std::move(head), kept.body, keepAlive, headOnly);
}

// Without Content-Length, which would have to be that of the answer the client holds.
EncodedAnswer NotModified(std::string_view etag, bool keepAlive) {
    std::string head = StatusLine(304);
    AddField(head, "ETag", etag);
    AddField(head, "Vary", "Accept-Encoding");
    if (!keepAlive) {
        AddField(head, "Connection", "close");
    }
    return Finished(std::move(head), {}, keepAlive, true);
}

// The fields are copied as they stand, Connection and Content-Length among them, so the caller
// settles both on the response first.
EncodedAnswer EncodeAnswer(http::response<http::string_body> response, bool headOnly) {
    std::string head = StatusLine(response.result_int());
    for (const auto& field : response) {
        AddField(head, Std(field.name_string()), Std(field.value()));
    }
    bool keepAlive = response.keep_alive();
    return Finished(std::move(head), std::move(response.body()), keepAlive, headOnly);
}

}  // namespace frogjump::server
