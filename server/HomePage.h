#pragma once

#include <string_view>

namespace frogjump::server {

// The server's own page at "/": the game's name, the world's counter, live through the same
// watch of "/totalSeconds" that the game keeps, and how to get the game: a link to play it in a
// browser under /play/ (a note instead when the server serves no web build) or the desktop
// build. The chat channel link of the game's settings points here.
std::string_view HomePage();

}  // namespace frogjump::server
