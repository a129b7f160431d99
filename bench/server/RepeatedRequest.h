#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace frogjump::bench {

struct Answer {
    unsigned status = 0;
    std::string body;
};

// One keep-alive loopback connection that sends the same request over and over, as cheaply as
// a client can, so that the load tool spends its CPUs on the calls rather than on itself: the
// request is encoded once, each call is one send and the reads its answer takes. Every wait is
// bounded, so that a server that hangs costs a transport error rather than the run.
class RepeatedRequest {
  public:
    // The connection comes from the source address of connection `source` (SourceAddresses.h).
    RepeatedRequest(std::uint16_t port, std::string request, std::size_t source = 0);
    ~RepeatedRequest();
    RepeatedRequest(const RepeatedRequest&) = delete;
    RepeatedRequest& operator=(const RepeatedRequest&) = delete;

    // Sends the request, connecting first when needed, and reads its answer. Throws
    // std::runtime_error when the connection fails or the answer is not HTTP; the next call
    // connects anew.
    Answer Send();

  private:
    void Connect();
    void Close();
    void SendAll();
    Answer ReadAnswer();

    std::uint16_t _port;
    std::string _request;
    std::size_t _source;
    int _socket = -1;
    std::string _received;  // bytes of the stream not yet parsed
};

}  // namespace frogjump::bench
