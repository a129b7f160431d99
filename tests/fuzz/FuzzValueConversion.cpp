// The client's conversion of answers: whatever JSON arrives becomes a value or a conversion
// error, and a value converts back to the same JSON.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/hosted/ValueJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json =
        frogjump::protocol::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) {
        return 0;
    }
    try {
        frogjump::platform::Value value = frogjump::platform::FromJson(*json);
        if (frogjump::platform::FromJson(frogjump::platform::ToJson(value)) != value) {
            std::abort();
        }
    } catch (const frogjump::platform::ValueConversionError&) {
    }
    return 0;
}
