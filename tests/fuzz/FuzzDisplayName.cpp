// Display names from ID tokens and account requests: whatever the bytes, what is kept is UTF-8
// a client can show, of at most the characters allowed, and cleaning it again changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Json.h"
#include "server/auth/DisplayName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view name(reinterpret_cast<const char*>(data), size);
    std::string clean = frogjump::server::CleanDisplayName(name);
    std::size_t characters = 0;
    for (char byte : clean) {
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    if (characters > frogjump::server::MAX_DISPLAY_NAME_CHARACTERS ||
        frogjump::server::CleanDisplayName(clean) != clean) {
        __builtin_trap();
    }
    frogjump::protocol::Json(clean).dump();  // throws on bytes that are not UTF-8
    return 0;
}
