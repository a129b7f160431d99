// ID-token verification and the base64url decoding under it: any text is refused with a
// reason or, never by chance, accepted.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "protocol/CallError.h"
#include "server/auth/Encoding.h"
#include "server/auth/IdTokenVerifier.h"
#include "server/auth/KeySource.h"

namespace {

const frogjump::server::IdTokenVerifier& Verifier() {
    static const auto path = std::filesystem::temp_directory_path() / "frogjump-fuzz-key.pem";
    static const frogjump::server::IdTokenVerifier verifier({{
        "http://127.0.0.1/v1/idp",
        "frogjump-local",
        std::make_shared<frogjump::server::FixedKeys>(
            std::vector{frogjump::server::RsaKey::LoadOrCreate(path)}),
    }});
    return verifier;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view token(reinterpret_cast<const char*>(data), size);
    frogjump::server::Base64UrlDecode(token);
    bool refused = false;
    Verifier().Verify(std::string(token), 1700000000, [&](auto verified) {
        refused = std::holds_alternative<frogjump::protocol::CallError>(verified);
    });
    if (!refused) {
        __builtin_trap();  // nothing here holds the key's signature
    }
    return 0;
}
