#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <filesystem>
#include <string>

namespace frogjump::server::testing {

// A connection that asks for a watch and then reads nothing, with a small receive window.
class SilentWatcher {
  public:
    SilentWatcher(std::uint16_t port, const std::string& target);

    // The first bytes the server has sent, read once.
    std::string ReadSome();
    // Reads what has come; true when the server has closed the connection behind it, false
    // when nothing comes for 10 s. (recv itself, since asio's reads wait past SO_RCVTIMEO.)
    bool ReadToEnd();

  private:
    boost::asio::io_context _io;
    boost::asio::ip::tcp::socket _socket;
};

// Writes `count` players straight into the SQLite file of a stopped server's data folder: a
// value far larger than the socket buffers hold, for a watch whose writes stay under way.
void SeedPlayers(const std::filesystem::path& dataDir, int count);

}  // namespace frogjump::server::testing
