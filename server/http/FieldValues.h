#pragma once

#include <string_view>

namespace frogjump::server {

// An element of a header field's value without the spaces and tabs around it.
std::string_view WithoutBlanks(std::string_view text);

}  // namespace frogjump::server
