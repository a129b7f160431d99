#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace frogjump::server {

// The access log's note of one request (a connection notes each of its requests in the same
// note, reusing its text); Write adds its line once the request is answered or refused. The line
// holds the client's address, the method, the path (never the query), the status, the time taken
// since the request's first byte was read, the signed-in caller and the reason of a refusal:
// never a token. Every field is cut to a readable length, and whatever could break the line or
// fool its reader (control, format and bidi characters, bytes that are not UTF-8) is escaped.
// The request's metrics are counted with it.
class AccessNote {
  public:
    // A request whose first byte was read at `firstByte` has arrived whole, from `client`.
    void Arrived(std::string_view method, std::string_view target, std::string_view client,
                 std::chrono::steady_clock::time_point firstByte);

    // The endpoint that serves the request, for the metrics.
    void SetEndpoint(std::string_view endpoint) { _endpoint = endpoint; }
    // `refusal` is the error status of a refused request, for the metrics.
    void Write(unsigned status, std::string_view uid = {}, std::string_view reason = {},
               std::string_view refusal = {}) const;

  private:
    std::string _endpoint;
    std::string _client = "-";
    std::string _method = "-";
    std::string _path = "-";
    std::chrono::steady_clock::time_point _firstByte = std::chrono::steady_clock::now();
};

}  // namespace frogjump::server
