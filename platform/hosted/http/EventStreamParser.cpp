/*
 * Cuts incoming bytes into lines and gathers their fields into an event, emitted at the blank line
 * that ends it. The unfinished line and event are kept between calls, so a chunk may end anywhere.
 */
#include "platform/hosted/http/EventStreamParser.h"

namespace frogjump::platform {

std::vector<EventStreamParser::Event> EventStreamParser::Feed(std::string_view chunk) {
    _pending.append(chunk);
    std::vector<Event> events;
    std::size_t start = 0;
    for (std::size_t end; (end = _pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string_view line(_pending.data() + start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        TakeLine(line, events);
    }
    // Erased only after the loop, as `line` points into this buffer. "data: a\n\nda" yields one
    // event and leaves "da".
    _pending.erase(0, start);
    return events;
}

void EventStreamParser::TakeLine(std::string_view line, std::vector<Event>& events) {
    if (line.empty()) {
        // An event without a data line is dropped, even if it has a name.
        if (_hasData) {
            events.push_back(std::move(_event));
        }
        _event = {};
        _hasData = false;
        return;
    }
    if (line.starts_with(':')) {
        return;
    }
    auto colon = line.find(':');
    std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (value.starts_with(' ')) {
        value.remove_prefix(1);
    }
    // Other fields, such as id and retry, are ignored.
    if (field == "event") {
        _event.name = value;
    } else if (field == "data") {
        if (_hasData) {
            _event.data += '\n';
        }
        _event.data += value;
        _hasData = true;
    }
}

}  // namespace frogjump::platform
