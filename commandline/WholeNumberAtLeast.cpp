/*
 * Parses an option's text as a decimal integer, then compares it with the bound; CLI11 takes an
 * empty result as acceptance and other text as the error.
 */
#include "commandline/WholeNumberAtLeast.h"

#include <charconv>
#include <string>

namespace frogjump::commandline {

CLI::Validator WholeNumberAtLeast(std::int64_t least) {
    return CLI::Validator(
        [least](std::string& text) -> std::string {
            std::int64_t number = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            // from_chars stops quietly at the first character it cannot use: "12x" gives 12
            // without an error, and only the end check refuses it.
            if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
                return "\"" + text + "\" is not a whole number within 64 bits";
            }
            if (number < least) {
                return "wants a number of at least " + std::to_string(least) + ", not " + text;
            }
            return {};
        },
        "");
}

}  // namespace frogjump::commandline
