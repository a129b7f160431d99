#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/auth/DisplayName.h"

namespace frogjump::server::testing {
namespace {

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

TEST(DisplayNameTest, KeepsPrintableCharactersOnlyAndCutsAtACharacter) {
    struct Case {
        const char* what;
        std::string name;
        std::string clean;
    };
    const std::vector<Case> cases = {
        {"plain", "Frog 青蛙 🐸", "Frog 青蛙 🐸"},
        {"long, one byte each", std::string(47'000, 'a'), std::string(64, 'a')},
        {"long, three bytes each", Repeated("蛙", 47'000), Repeated("蛙", 64)},
        {"long, four bytes each", Repeated("🐸", 100), Repeated("🐸", 64)},
        {"cut after what is removed", Repeated("\u202E", 100) + std::string(70, 'x'),
         std::string(64, 'x')},
        {"C0", std::string("F\0r\to\ng\x1B\x7F", 9), "Frog"},
        {"C1", "Fr\u0085o\u009Bg\u009F", "Frog"},
        {"bidi overrides and isolates", "\u202Egorf\u202C \u2066a\u2069\u200F", "gorf a"},
        {"zero-width and byte-order marks", "F\u200Br\u200Do\uFEFFg\u00AD", "Frog"},
        {"line and paragraph separators", "Fr\u2028og\u2029", "Frog"},
        {"tags", "Frog\U000E0041\U000E007F", "Frog"},
        {"bytes that are not UTF-8", "F\xC3r\xC0\xAFo\xED\xA0\x80g\xF8", "Frog"},
        {"cut short at the end", "Frog\xE8\x9B", "Frog"},
        {"nothing left", "\u202E\u0000", ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(CleanDisplayName(each.name), each.clean) << each.what;
    }
}

}  // namespace
}  // namespace frogjump::server::testing
