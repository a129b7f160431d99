/*
 * Joins four 32-bit draws, each zero-padded to eight hex digits, so the key has 32 characters.
 */
#include "platform/hosted/IdempotencyKey.h"

#include <fmt/format.h>

#include <random>

namespace frogjump::platform {

std::string NewIdempotencyKey() {
    thread_local std::random_device device;
    std::string key;
    for (int i = 0; i < 4; ++i) {
        key += fmt::format("{:08x}", device());
    }
    return key;
}

}  // namespace frogjump::platform
