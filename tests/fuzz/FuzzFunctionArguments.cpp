// The callable functions' checks: the first line names the function, the rest is its data.
#include <cstdint>
#include <string_view>

#include "protocol/CallError.h"
#include "protocol/Json.h"
#include "server/Functions.h"

// Splits the input at its first newline and hands both parts to PrepareCall for a fixed caller; a
// CallError counts as a normal refusal, while any other exception escapes and stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    std::string_view name = input.substr(0, newline);
    // With no newline, npos + 1 would wrap to 0 and substr would return the name again as the
    // arguments, hence the separate case.
    auto arguments = frogjump::protocol::ParseJson(
        newline == std::string_view::npos ? "" : input.substr(newline + 1));
    if (!arguments) {
        return 0;
    }
    auto caller = std::make_shared<const frogjump::server::CallerRecord>(
        frogjump::server::CallerRecord{{"frog-1", 0}, "Frog", ""});
    try {
        frogjump::server::PrepareCall(name, *arguments, caller, 0);
    } catch (const frogjump::protocol::CallError&) {
    }
    return 0;
}
