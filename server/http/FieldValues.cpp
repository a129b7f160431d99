/*
 * Trims a view from both ends without copying, so the result points into the caller's text and
 * must not outlive it.
 */
#include "server/http/FieldValues.h"

namespace frogjump::server {

std::string_view WithoutBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace frogjump::server
