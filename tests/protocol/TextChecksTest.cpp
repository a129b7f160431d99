/*
 * Feeds accepted and refused samples to two text checks of the protocol, UTF-8 well-formedness and
 * avatar addresses, and prints the offending sample when one fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/AvatarUrl.h"
#include "protocol/Utf8.h"

namespace frogjump::protocol {
namespace {

TEST(TextChecksTest, Utf8AcceptsTextAndRefusesMalformedSequences) {
    for (const char* good :
         {"", "abc", "你好", "\xc3\xa9", "\xf0\x9f\x90\xb8", "\xf4\x8f\xbf\xbf"}) {
        EXPECT_TRUE(IsUtf8(good)) << good;
    }
    for (const char* bad : {"\xff", "\xc3\x28", "\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf4\x90\x80\x80", "\xe4\xbd"}) {
        EXPECT_FALSE(IsUtf8(bad)) << bad;
    }
}

TEST(TextChecksTest, AvatarUrlsAreShortHttpOrHttpsAddresses) {
    // The scheme is matched without regard to case, and a bare IP address will do as host.
    for (const char* good : {"http://example.com/a.png", "https://cdn.example.com/x?y=1",
                             "HTTPS://Example.com/a", "http://127.0.0.1/Ann"}) {
        EXPECT_TRUE(IsAvatarUrl(good)) << good;
    }
    // The prefix is 20 bytes long, so this address has exactly MAX_AVATAR_URL_BYTES, the longest
    // accepted; the same address with one more letter is among the refused ones below.
    std::string longest = "https://example.com/" + std::string(MAX_AVATAR_URL_BYTES - 20, 'a');
    EXPECT_TRUE(IsAvatarUrl(longest));
    for (const std::string& bad :
         {std::string("file:///etc/passwd"), std::string("data:image/png;base64,AAAA"),
          std::string("ftp://example.com/a.png"), std::string("https://"),
          std::string("http:///etc/passwd"), std::string("https://a.com/x y"),
          std::string("https://a.com/\r\nX: y"), std::string(""), longest + "a"}) {
        EXPECT_FALSE(IsAvatarUrl(bad)) << bad;
    }
}

}  // namespace
}  // namespace frogjump::protocol
