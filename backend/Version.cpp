/*
 * Converts between version stamps and their parts. The build's own stamp comes from the data asset
 * and goes through Parse, which splits it, checks the digits and throws on a malformed one.
 * ToString writes the parts back in the same layout.
 */
#include "backend/Version.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "backend/VersionScriptableObject.h"

namespace frogjump::backend {

namespace {

// Each character of the separator splits on its own; empty pieces count.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> pieces(1);
    for (char c : s) {
        if (std::string_view(Version::_splitStr).find(c) != std::string_view::npos) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

std::int32_t ParseNumber(std::string_view digits, const std::string& stamp) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first non-digit and reports overflow, so the whole piece must be
    // consumed; an empty patch, as in "release v250101", fails too.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw std::invalid_argument(fmt::format("\"{}\" is not a version stamp", stamp));
    }
    return value;
}

}  // namespace

Version::Version(std::string stage_, std::int32_t major_, std::int32_t patch_)
    : stage(std::move(stage_)), major(major_), patch(patch_) {}

Version Version::Parse(const std::string& s) {
    std::vector<std::string> pieces = Split(s);
    if (pieces.size() < 3 || pieces[2].size() < 6) {
        throw std::invalid_argument(fmt::format("\"{}\" is not a version stamp", s));
    }
    // "release v25010101" splits into "release", "" and "25010101", the empty piece lying between
    // the space and the v; this gives major 250101 and patch 1.
    std::string_view digits = pieces[2];
    return Version(pieces[0], ParseNumber(digits.substr(0, 6), s),
                   ParseNumber(digits.substr(6), s));
}

Version Version::now() {
    const auto& asset =
        platform::Resources::Load<VersionScriptableObject>(VersionScriptableObject::path);
    if (asset.version.empty()) {
        throw std::runtime_error("Version data not exist.");
    }
    return Parse(asset.version);
}

std::string Version::ToString() const {
    return fmt::format("{}{}{}{:02}", stage, _splitStr, major, patch);
}

}  // namespace frogjump::backend
