#pragma once

#include <cstdint>

namespace frogjump::screens {

// A number of whole seconds as years, months, days, hours, minutes and seconds, with years and
// months of a fixed number of days and no calendar. Every division truncates towards zero, so
// for a negative count every part is 0 or negative.
struct SecondsBreakdown {
    std::int64_t totalDays = 0;
    std::int64_t years = 0;
    std::int64_t months = 0;
    std::int64_t days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;

    static SecondsBreakdown Of(std::int64_t totalSeconds, std::int32_t yearDays,
                               std::int32_t monthDays);
};

}  // namespace frogjump::screens
