#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace frogjump::bench {

using Duration = std::chrono::duration<double, std::milli>;

// Sorts the samples and returns the value below which `fraction` of them lie.
inline double Percentile(std::vector<Duration>& samples, double fraction) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    return samples[index].count();
}

}  // namespace frogjump::bench
