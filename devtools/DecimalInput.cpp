/*
 * Trims blanks and a plus sign from typed text and has std::from_chars read the rest, which must
 * be used up completely.
 */
#include "devtools/DecimalInput.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

namespace frogjump::devtools {

std::int32_t ParseInt32(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    std::string_view digits = first == std::string::npos
                                  ? std::string_view{}
                                  : std::string_view(text).substr(first, last - first + 1);
    // std::from_chars accepts a minus sign but not a plus.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // On overflow from_chars still moves end past all the digits, so "99999999999" passes this
    // check and gets the range error below, while "12a" stops here.
    if (digits.empty() || end != digits.data() + digits.size()) {
        throw std::invalid_argument(fmt::format("\"{}\" is not a whole number", text));
    }
    if (error == std::errc::result_out_of_range) {
        throw std::out_of_range(fmt::format("\"{}\" does not fit in 32 bits", text));
    }
    return value;
}

}  // namespace frogjump::devtools
