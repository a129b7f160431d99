#pragma once

#include <string>

namespace frogjump::platform {

// A fresh key for one user action's function call (128 random bits from the operating system,
// in hex): the backend answers every repeat of it with the first answer. Not the game's seeded
// random numbers, which two devices may share.
std::string NewIdempotencyKey();

}  // namespace frogjump::platform
