#include "server/EarningAllowance.h"

#include <algorithm>

#include "protocol/CallError.h"

namespace frogjump::server {
namespace {

constexpr std::int64_t CAPACITY_MS = ALLOWANCE_CAPACITY_SECONDS * 1000;

// What is left at `now`: the stored amount plus the refill since it was stored, at most full.
// The time since is capped first, so that neither an old record nor a clock that went back
// can overflow or drain it.
std::int64_t LeftAt(const AllowanceRecord& allowance, std::int64_t now) {
    std::int64_t elapsed = std::clamp<std::int64_t>(now - allowance.at, 0, CAPACITY_MS);
    return std::min(CAPACITY_MS, allowance.milliseconds + elapsed * ALLOWANCE_REFILL_PER_SECOND);
}

}  // namespace

void SpendAllowance(TreeWriter& writer, const std::string& uid, std::int64_t seconds,
                    std::int64_t nowMilliseconds) {
    AllowanceRecord stored = writer.Allowance(uid).value_or(AllowanceRecord{CAPACITY_MS, 0});
    std::int64_t left = LeftAt(stored, nowMilliseconds);
    if (seconds > left / 1000) {
        throw protocol::CallError(protocol::Status::PermissionDenied,
                                  "more seconds than can have been earned");
    }
    writer.PutAllowance(uid, {left - seconds * 1000, nowMilliseconds});
}

}  // namespace frogjump::server
