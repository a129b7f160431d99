// JSON parse and dump: what parses writes out again and parses to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = frogjump::protocol::ParseJson(text);
    if (!value) {
        return 0;
    }
    auto again = frogjump::protocol::ParseJson(frogjump::protocol::DumpJson(*value));
    if (!again || *again != *value) {
        std::abort();
    }
    return 0;
}
