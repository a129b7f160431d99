/*
 * Checks how the client's address is worked out when requests come through proxies, first on the
 * address functions alone and then through a running server. The forwarding fields count only when
 * the connection itself comes from a trusted block, and they are read from the right, since each
 * proxy appends the address it saw. The last test looks for the resulting address in the server's
 * access log.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/http/TrustedProxies.h"
#include "tests/server/support/RawHttp.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

asio::ip::address Ip(const char* text) {
    return asio::ip::make_address(text);
}

// Covers an IPv4 block, an IPv6 block and a single address given without a prefix length.
// 2001:db8:cafe::17 lies within the second, 2001:dead::1 does not.
TrustedProxies Proxies() {
    return TrustedProxies({ParseAddressBlock("10.0.0.0/8"), ParseAddressBlock("2001:db8::/32"),
                           ParseAddressBlock("127.0.0.1")});
}

TEST(TrustedProxiesTest, TheClientIsTheFirstUntrustedHopFromTheRight) {
    struct Case {
        const char* what;
        const char* peer;
        // A list and not a map, because a field may occur twice and the order of its lines counts.
        std::vector<std::pair<const char*, std::string>> fields;
        const char* client;
    };
    const std::vector<Case> cases = {
        {"a peer that is no proxy",
         "203.0.113.5",
         {{"X-Forwarded-For", "198.51.100.7"}},
         "203.0.113.5"},
        {"a proxy's client", "10.1.1.1", {{"X-Forwarded-For", "198.51.100.7"}}, "198.51.100.7"},
        {"what the client wrote itself",
         "10.1.1.1",
         {{"X-Forwarded-For", "6.6.6.6, 198.51.100.7"}},
         "198.51.100.7"},
        {"through two proxies",
         "10.1.1.1",
         {{"X-Forwarded-For", "198.51.100.7, 10.2.2.2"}},
         "198.51.100.7"},
        {"only proxies", "10.1.1.1", {{"X-Forwarded-For", "10.3.3.3,10.2.2.2"}}, "10.3.3.3"},
        {"over two lines",
         "10.1.1.1",
         {{"X-Forwarded-For", "6.6.6.6"}, {"X-Forwarded-For", "198.51.100.7"}},
         "198.51.100.7"},
        {"with its port", "10.1.1.1", {{"X-Forwarded-For", "198.51.100.7:5555"}}, "198.51.100.7"},
        {"garbage left of the client",
         "10.1.1.1",
         {{"X-Forwarded-For", "garbage, 198.51.100.7"}},
         "198.51.100.7"},
        {"garbage where the client should be",
         "10.1.1.1",
         {{"X-Forwarded-For", "198.51.100.7, garbage"}},
         "10.1.1.1"},
        {"no field", "10.1.1.1", {}, "10.1.1.1"},
        {"an IPv4-mapped proxy",
         "::ffff:10.1.1.1",
         {{"X-Forwarded-For", "198.51.100.7"}},
         "198.51.100.7"},
        {"Forwarded, through an IPv6 proxy",
         "10.1.1.1",
         {{"Forwarded", "for=192.0.2.60;proto=http, for=\"[2001:db8:cafe::17]:4711\""}},
         "192.0.2.60"},
        {"Forwarded, an IPv6 client",
         "10.1.1.1",
         {{"Forwarded", "for=\"[2001:dead::1]\""}},
         "2001:dead::1"},
        {"Forwarded, hidden", "10.1.1.1", {{"Forwarded", "for=unknown"}}, "10.1.1.1"},
        {"X-Forwarded-For before Forwarded",
         "10.1.1.1",
         {{"Forwarded", "for=6.6.6.6"}, {"X-Forwarded-For", "198.51.100.7"}},
         "198.51.100.7"},
    };
    TrustedProxies proxies = Proxies();
    for (const Case& c : cases) {
        HttpRequest request{http::verb::get, "/v1/health", 11};
        for (const auto& [name, value] : c.fields) {
            // insert() adds a second line of the same name, where set() would replace the first.
            request.insert(name, value);
        }
        EXPECT_EQ(proxies.ClientOf(Ip(c.peer), request), Ip(c.client)) << c.what;
    }
}

TEST(TrustedProxiesTest, BlocksHoldTheirAddressesOnly) {
    AddressBlock ten = ParseAddressBlock("10.0.0.0/8");
    EXPECT_TRUE(ten.Contains(Ip("10.255.1.1")));
    EXPECT_TRUE(ten.Contains(Ip("::ffff:10.0.0.1")));
    EXPECT_FALSE(ten.Contains(Ip("11.0.0.1")));
    EXPECT_FALSE(ten.Contains(Ip("::a00:1")));
    // Without a prefix length the block is that one address.
    AddressBlock one = ParseAddressBlock("2001:db8::1");
    EXPECT_TRUE(one.Contains(Ip("2001:db8::1")));
    EXPECT_FALSE(one.Contains(Ip("2001:db8::2")));
    EXPECT_TRUE(ParseAddressBlock("0.0.0.0/0").Contains(Ip("203.0.113.5")));
    EXPECT_TRUE(ParseAddressBlock("192.168.1.128/25").Contains(Ip("192.168.1.200")));
    EXPECT_FALSE(ParseAddressBlock("192.168.1.128/25").Contains(Ip("192.168.1.100")));
    // A length may not exceed 32 bits for IPv4 or 128 for IPv6, and an empty, negative or trailing
    // part is refused, not read as some other block.
    for (const char* bad :
         {"nonsense", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/8x", "/8", "10.0.0.0/-1"}) {
        EXPECT_THROW(ParseAddressBlock(bad), std::invalid_argument) << bad;
    }
}

TEST(TrustedProxiesTest, OneIpv6SubscriberCountsAsOneClient) {
    // These two differ only after the first 64 bits and share a key; the next two differ in the
    // fourth group, within those 64 bits, and do not.
    EXPECT_EQ(ClientKey(Ip("2001:db8:1:2:aaaa::1")), ClientKey(Ip("2001:db8:1:2:bbbb::2")));
    EXPECT_NE(ClientKey(Ip("2001:db8:1:2::1")), ClientKey(Ip("2001:db8:1:3::1")));
    EXPECT_EQ(ClientKey(Ip("::ffff:192.0.2.1")), "192.0.2.1");
}

// Through the server: the access log names the client a trusted proxy forwards for, and
// nobody else's forwarding field; a proxy, which speaks for many, is not held to one address's
// connections.
TEST(TrustedProxiesTest, TheServerTakesTheClientFromItsProxiesOnly) {
    const std::string request =
        "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 6.6.6.6, 198.51.100.7\r\n"
        "Connection: close\r\n\r\n";
    struct Case {
        std::vector<std::string> arguments;
        // The space in front and the path behind pin the match to the whole address in a log
        // entry.
        const char* client;
    };
    for (const Case& c : {Case{{"--trusted-proxy", "127.0.0.0/8"}, " 198.51.100.7 GET /v1/health"},
                          Case{{}, " 127.0.0.1 GET /v1/health"}}) {
        testing::TempDir data;
        std::vector<std::string> arguments = c.arguments;
        // With one connection allowed per client, a second one from the same address gets an
        // answer only if that address is exempt.
        arguments.insert(arguments.end(), {"--max-connections-per-client", "1"});
        testing::ServerProcess server(data.Path(), arguments);
        bool proxied = !c.arguments.empty();
        asio::io_context io;
        asio::ip::tcp::socket held(io);  // the proxy's other connection: it holds one already
        if (proxied) {
            held.connect({Ip("127.0.0.1"), server.Port()});
        }
        EXPECT_EQ(testing::SendRaw(server.Port(), request).status, 200u);
        held.close();
        // Stopping first means that the output read next can gain no more lines.
        EXPECT_EQ(server.Stop(), 0);
        std::string log = server.Output();
        EXPECT_NE(log.find("GET /v1/health 200 "), std::string::npos) << log;
        EXPECT_NE(log.find(c.client), std::string::npos) << log;
        // The leftmost entry is what the client wrote itself, so it must not be logged in either
        // run.
        EXPECT_EQ(log.find("6.6.6.6"), std::string::npos) << log;
        // Compares both ways: the forwarded address has to be in the log behind a trusted proxy
        // and has to be absent without one.
        EXPECT_EQ(proxied, log.find("198.51.100.7") != std::string::npos) << log;
    }
}

}  // namespace
}  // namespace frogjump::server
