/*
 * Splits the clock parts off with remainders and the days with successive subtraction.
 */
#include "screens/SecondsBreakdown.h"

namespace frogjump::screens {

SecondsBreakdown SecondsBreakdown::Of(std::int64_t totalSeconds, std::int32_t yearDays,
                                      std::int32_t monthDays) {
    SecondsBreakdown parts;
    parts.totalDays = totalSeconds / 86400;
    parts.hours = (totalSeconds / 3600) % 24;
    parts.minutes = (totalSeconds / 60) % 60;
    parts.seconds = totalSeconds % 60;
    parts.years = parts.totalDays / yearDays;
    // 400 days with 365 and 30 leave 35, so 1 year, 1 month, 5 days; 364 days give 12 months and 4
    // days.
    std::int64_t rest = parts.totalDays - parts.years * yearDays;
    parts.months = rest / monthDays;
    parts.days = rest - parts.months * monthDays;
    return parts;
}

}  // namespace frogjump::screens
