// The tree query parser: any request target is a query or a refusal, and a query has a key.
#include <cstdint>
#include <string_view>

#include "protocol/CallError.h"
#include "protocol/Json.h"
#include "server/TreeQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view target(reinterpret_cast<const char*>(data), size);
    try {
        frogjump::server::TreeQuery query = frogjump::server::ParseTreeQuery(target);
        query.Canonical();
        query.Nodes();
    } catch (const frogjump::protocol::CallError& refusal) {
        frogjump::protocol::DumpJson(frogjump::protocol::ErrorBody(refusal.status, refusal.what()));
    }
    return 0;
}
