#pragma once

#include <string_view>

namespace frogjump::server {

// The server's own page at "/": the game's name, the world's counter, live through the same
// watch of "/totalSeconds" that the game keeps, and how to get the game. The chat channel link
// of the game's settings points here.
std::string_view HomePage();

}  // namespace frogjump::server
