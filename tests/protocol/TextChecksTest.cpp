/*
 * Tests two checks on text: IsUtf8() for well-formed UTF-8, and IsAvatarUrl() for image addresses.
 * The latter looks at scheme, length, characters and host, and judges the host by its spelling.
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
    // Well-formed means more than the right bit patterns: sequences cut short, overlong forms,
    // surrogates and values above U+10FFFF are refused as well.
    for (const char* bad : {"\xff", "\xc3\x28", "\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf4\x90\x80\x80", "\xe4\xbd"}) {
        EXPECT_FALSE(IsUtf8(bad)) << bad;
    }
}

TEST(TextChecksTest, AvatarUrlsAreShortHttpOrHttpsAddresses) {
    for (const char* good :
         {"http://example.com/a.png", "https://cdn.example.com/x?y=1", "HTTPS://Example.com/a",
          "http://93.184.216.34:8080/a.png", "https://[2001:db8::1]/a",
          "http://user@example.com:81/a", "http://localhost.example.com/a"}) {
        EXPECT_TRUE(IsAvatarUrl(good)) << good;
    }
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

// Every viewer's client would send a request into its own machine or network.
TEST(TextChecksTest, AvatarUrlsOnThisMachineOrALocalNetworkAreRefused) {
    for (const char* bad :
         {"http://127.0.0.1/Ann", "http://localhost/a", "http://LOCALHOST./a",
          "http://x.localhost:8080/a", "http://10.0.0.5/a", "http://192.168.1.1:80/a",
          "http://169.254.169.254/latest/meta-data", "http://224.0.0.1/a", "http://0.0.0.0/a",
          "http://[::1]/a", "http://[fe80::1]/a", "http://[::ffff:127.0.0.1]/a",
          "http://good.com@127.0.0.1/a", "http://127.0.0.1?x", "http://127.0.0.1\\@good.com/",
          // Other spellings of 127.0.0.1, which curl and browsers accept.
          "http://2130706433/a", "http://0x7f.1/a", "http://127.1/a", "http://0177.0.0.1/a",
          "http://[::1/a"}) {
        EXPECT_FALSE(IsAvatarUrl(bad)) << bad;
    }
}

}  // namespace
}  // namespace frogjump::protocol
