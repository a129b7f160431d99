#pragma once

#include <cstdint>
#include <string>

namespace frogjump::backend {

// A version stamp: a stage word, a six-digit date part and a patch number, written
// "<stage> v<major><patch, at least two digits>".
struct Version {
    std::string stage;
    std::int32_t major = 0;
    std::int32_t patch = 0;

    static constexpr const char* _splitStr = " v";
    static inline const std::string _curStage = "release";
    static inline const std::string _key = "dateVersion";

    Version(std::string stage, std::int32_t major, std::int32_t patch);

    // The build's version, from the "Version" data asset.
    static Version now();
    static Version Parse(const std::string& s);
    std::string ToString() const;
};

}  // namespace frogjump::backend
