/*
 * Holds one table that ties each status to its wire name and HTTP code. Lookups by status and by
 * name both scan it, so the two directions cannot disagree.
 */
#include "protocol/Status.h"

#include <array>

namespace frogjump::protocol {
namespace {

struct StatusEntry {
    Status status;
    std::string_view name;
    unsigned httpCode;
};

// INTERNAL must stay at index 7, where EntryOf falls back. KeyReused travels as
// FAILED_PRECONDITION, so its wire name does not follow its enumerator.
constexpr std::array<StatusEntry, 9> STATUSES{{
    {Status::InvalidArgument, "INVALID_ARGUMENT", 400},
    {Status::Unauthenticated, "UNAUTHENTICATED", 401},
    {Status::PermissionDenied, "PERMISSION_DENIED", 403},
    {Status::NotFound, "NOT_FOUND", 404},
    {Status::Aborted, "ABORTED", 409},
    {Status::KeyReused, "FAILED_PRECONDITION", 422},
    {Status::ResourceExhausted, "RESOURCE_EXHAUSTED", 429},
    {Status::Internal, "INTERNAL", 500},
    {Status::Unavailable, "UNAVAILABLE", 503},
}};

const StatusEntry& EntryOf(Status status) {
    for (const StatusEntry& entry : STATUSES) {
        if (entry.status == status) {
            return entry;
        }
    }
    return STATUSES[7];  // INTERNAL; unreachable for a valid enumerator
}

}  // namespace

std::string_view StatusName(Status status) {
    return EntryOf(status).name;
}

unsigned HttpCode(Status status) {
    return EntryOf(status).httpCode;
}

// The match is exact, case included: "NOT_FOUND" gives NotFound, while "not_found" gives nullopt.
std::optional<Status> StatusFromName(std::string_view name) {
    for (const StatusEntry& entry : STATUSES) {
        if (entry.name == name) {
            return entry.status;
        }
    }
    return std::nullopt;
}

}  // namespace frogjump::protocol
