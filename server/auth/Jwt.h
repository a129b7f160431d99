#pragma once

#include <string>

#include "protocol/Json.h"
#include "server/auth/RsaKey.h"

namespace frogjump::server {

// A compact RS256 JSON Web Token of the claims, naming the key in its header.
std::string EncodeJwt(const RsaKey& key, const protocol::Json& claims);

}  // namespace frogjump::server
