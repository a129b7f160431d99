#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace frogjump::bench {

// The load tool's connections come from several loopback addresses, as players come from many:
// from one address, some 28,000 connections use up its ports, and every limit the server keeps
// per address counts them all as one client.
inline constexpr std::uint32_t SOURCE_ADDRESSES = 32;

// 127.0.0.1, 127.0.0.2, ... for connection `index`, in host order.
inline std::uint32_t SourceAddress(std::size_t index) {
    return INADDR_LOOPBACK + static_cast<std::uint32_t>(index % SOURCE_ADDRESSES);
}

// Binds `socket` to the source address of connection `index`, leaving the port to the connect,
// which then picks one unused towards the server rather than one unused at all. Whether it
// could; errno says why not.
inline bool BindToSource(int socket, std::size_t index) {
    int one = 1;
    setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(SourceAddress(index));
    return bind(socket, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0;
}

}  // namespace frogjump::bench
