#pragma once

#include <exception>
#include <string>

namespace frogjump::screens {

// What the player is told about a failed operation: a short Chinese sentence chosen by the kind
// of failure (no network, no answer in time, backend down, signed out, refused, ...). The
// technical message stays in the log; it never reaches the screen.
std::string FailureText(const std::exception& error);

// What the player is told when the server's certificate could not be verified.
constexpr const char* UNTRUSTED_SERVER_TEXT = "无法验证服务器证书";

}  // namespace frogjump::screens
