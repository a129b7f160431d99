#pragma once

#include <cstddef>
#include <string_view>

namespace frogjump::protocol {

// HTTP paths of frogjump-server. The tree path follows DB_PREFIX, the function name follows
// FUNCTIONS_PREFIX.
inline constexpr std::string_view HEALTH_PATH = "/v1/health";
inline constexpr std::string_view DB_PREFIX = "/v1/db";
inline constexpr std::string_view FUNCTIONS_PREFIX = "/v1/functions/";
inline constexpr std::string_view SIGN_IN_PATH = "/v1/auth/signInWithIdToken";
inline constexpr std::string_view SIGN_OUT_PATH = "/v1/auth/signOut";
// Only on a server started with --test-clock.
inline constexpr std::string_view TEST_CLOCK_PATH = "/v1/test/clock";
inline constexpr std::string_view IDP_ACCOUNTS_PATH = "/v1/idp/accounts";
inline constexpr std::string_view IDP_TOKEN_PATH = "/v1/idp/token";
inline constexpr std::string_view IDP_JWKS_PATH = "/v1/idp/jwks";

// Query parameters of an ordered read.
inline constexpr std::string_view ORDER_BY = "orderBy";
inline constexpr std::string_view LIMIT_TO_FIRST = "limitToFirst";
inline constexpr std::string_view LIMIT_TO_LAST = "limitToLast";
inline constexpr int MAX_QUERY_LIMIT = 1000;
// A plain read of a collection larger than this is refused (RESOURCE_EXHAUSTED).
inline constexpr int MAX_WHOLE_CHILDREN = 10000;

inline constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;
// The request line and the header fields together.
inline constexpr std::size_t MAX_HEADER_BYTES = 8 * 1024;
inline constexpr std::size_t MAX_MESSAGE_CHARACTERS = 1000;

// A function call's key, made once per user action, so that a repeat is answered, not redone.
inline constexpr std::string_view IDEMPOTENCY_KEY_HEADER = "Idempotency-Key";
inline constexpr std::size_t MAX_IDEMPOTENCY_KEY_BYTES = 255;

inline constexpr std::string_view EVENT_STREAM = "text/event-stream";

}  // namespace frogjump::protocol
