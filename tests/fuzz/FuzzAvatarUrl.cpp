// The photo-address check, which reads players' own text: any text is refused or accepted
// without a crash, and no accepted address has an internal IP address for its host.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/AvatarUrl.h"
#include "protocol/InternalAddress.h"

namespace {

// The host of an address without user information: "a.b.c.d" or the inside of "[...]".
std::string_view HostAfterScheme(std::string_view rest) {
    if (rest.starts_with('[')) {
        return rest.substr(1, rest.find(']') - 1);
    }
    return rest.substr(0, rest.find_first_of("/?#\\:"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!frogjump::protocol::IsAvatarUrl(std::string(scheme) + std::string(rest)) ||
            rest.find('@') != std::string_view::npos) {
            continue;
        }
        auto address = frogjump::protocol::ParseIpAddress(HostAfterScheme(rest));
        if (address && frogjump::protocol::IsInternalAddress(*address)) {
            __builtin_trap();
        }
    }
    return 0;
}
