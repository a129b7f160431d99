#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace frogjump::platform {
class GameObject;
}

namespace frogjump::app {

// Follows what the screens show, for a person reading a headless evening in a terminal: every
// text a screen shows is written as one line prefixed by the screen's name, whenever it
// changes. The shared counter is written when it has come to rest on a new value, not on every
// tick of its countdown.
class ScreenTranscript {
  public:
    using Writer = std::function<void(const std::string& line)>;

    explicit ScreenTranscript(Writer writer) : _writer(std::move(writer)) {}

    // Looks at the screens once; called after every frame.
    void Update();

  private:
    struct CounterWatch {
        std::optional<std::int64_t> lastWritten;
        float lastWrittenAt = 0;
        std::int64_t deviation = 0;
        int steadyFrames = 0;
    };

    void Visit(platform::GameObject& object, std::map<const void*, std::string>& seen);
    void WriteIfChanged(const void* key, const std::string& screen, const std::string& line,
                        std::map<const void*, std::string>& seen);
    void FollowCounter(platform::GameObject& display, const std::string& line);

    Writer _writer;
    std::map<const void*, std::string> _shown;
    CounterWatch _counter;
};

}  // namespace frogjump::app
