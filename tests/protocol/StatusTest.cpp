/*
 * Checks the table of protocol statuses in both directions: from a status to its name and HTTP
 * code, and from the name back to the status.
 */
#include <gtest/gtest.h>

#include "protocol/Status.h"

namespace frogjump::protocol {
namespace {

TEST(StatusTest, EachStatusHasItsNameAndHttpCode) {
    struct Case {
        Status status;
        const char* name;
        unsigned code;
    };
    // The name does not always follow the enumerator: KeyReused is called FAILED_PRECONDITION, and
    // its code is 422, apart from Aborted's 409.
    for (const Case& c :
         {Case{Status::InvalidArgument, "INVALID_ARGUMENT", 400},
          Case{Status::Unauthenticated, "UNAUTHENTICATED", 401},
          Case{Status::PermissionDenied, "PERMISSION_DENIED", 403},
          Case{Status::NotFound, "NOT_FOUND", 404}, Case{Status::Aborted, "ABORTED", 409},
          Case{Status::KeyReused, "FAILED_PRECONDITION", 422},
          Case{Status::ResourceExhausted, "RESOURCE_EXHAUSTED", 429},
          Case{Status::Internal, "INTERNAL", 500}, Case{Status::Unavailable, "UNAVAILABLE", 503}}) {
        EXPECT_EQ(StatusName(c.status), c.name);
        EXPECT_EQ(HttpCode(c.status), c.code);
        EXPECT_EQ(StatusFromName(c.name), c.status);
    }
    EXPECT_FALSE(StatusFromName("OK"));
}

}  // namespace
}  // namespace frogjump::protocol
