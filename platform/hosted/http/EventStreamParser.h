#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frogjump::platform {

// Splits a Server-Sent Events stream, fed in pieces as they arrive, into its events. Comment
// lines (": keep-alive") are skipped; several data lines of one event join with newlines.
class EventStreamParser {
  public:
    struct Event {
        std::string name;
        std::string data;
    };

    std::vector<Event> Feed(std::string_view chunk);

  private:
    void TakeLine(std::string_view line, std::vector<Event>& events);

    std::string _pending;
    Event _event;
    bool _hasData = false;
};

}  // namespace frogjump::platform
