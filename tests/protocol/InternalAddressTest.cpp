/*
 * Checks which IP addresses count as internal and which of those are loopback. Each address is
 * first parsed from text by ParseIpAddress(), and both classifiers then work on the parsed value.
 * Host names do not parse, so the classifiers say nothing about where a name leads.
 */
#include <gtest/gtest.h>

#include "protocol/InternalAddress.h"

namespace frogjump::protocol {
namespace {

// One address with the answer expected from each classifier; a loopback address is also internal.
struct AddressCase {
    const char* address;
    bool internal;
    bool loopback;
};

TEST(InternalAddressTest, RangesOffThePublicInternetAreInternalAndTheirNeighboursAreNot) {
    const AddressCase cases[] = {
        {"127.0.0.1", true, true},
        {"127.255.1.2", true, true},
        {"0.0.0.0", true, false},
        {"10.1.2.3", true, false},
        {"172.16.0.1", true, false},
        {"172.31.255.255", true, false},
        {"192.168.1.1", true, false},
        {"169.254.169.254", true, false},
        {"224.0.0.251", true, false},
        {"239.255.255.250", true, false},
        {"::1", true, true},
        {"::", true, false},
        {"fc00::1", true, false},
        {"fd12:3456::1", true, false},
        {"fe80::1", true, false},
        {"fec0::1", true, false},
        {"ff02::1", true, false},
        {"::ffff:127.0.0.1", true, true},
        {"::ffff:10.0.0.1", true, false},
        {"::ffff:192.168.0.9", true, false},
        // Neighbours of the ranges, which are public.
        {"172.15.255.255", false, false},
        {"172.32.0.0", false, false},
        {"11.0.0.1", false, false},
        {"169.253.1.1", false, false},
        {"192.169.0.1", false, false},
        {"223.255.255.255", false, false},
        {"128.0.0.1", false, false},
        {"93.184.216.34", false, false},
        {"::2", false, false},
        {"2001:db8::1", false, false},
        {"fbff::1", false, false},
        {"fe7f::1", false, false},
        {"::ffff:93.184.216.34", false, false},
    };
    for (const AddressCase& row : cases) {
        std::optional<IpAddress> address = ParseIpAddress(row.address);
        // Asserted because the lines below dereference the optional.
        ASSERT_TRUE(address) << row.address;
        EXPECT_EQ(IsInternalAddress(*address), row.internal) << row.address;
        EXPECT_EQ(IsLoopbackAddress(*address), row.loopback) << row.address;
    }
}

TEST(InternalAddressTest, NamesAreNoAddresses) {
    // Shortened forms such as 1.2.3 and bracketed ones as in URLs are refused too, so a caller
    // must strip the brackets first.
    for (const char* host : {"example.com", "localhost", "", "1.2.3", "[::1]", "1.2.3.4.5"}) {
        EXPECT_FALSE(ParseIpAddress(host)) << host;
    }
}

}  // namespace
}  // namespace frogjump::protocol
