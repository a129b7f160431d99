#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace frogjump::platform {

enum class LogLevel { Information, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The diagnostic log: single lines at three levels, written as they are, with no prefix.
// Safe to use from any thread (the ad service and network workers log too).
class Log {
  public:
    using Sink = std::function<void(const LogLine&)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Replaces where lines go; the default writes information to stdout, the rest to stderr.
    static void SetSink(Sink sink);
    static void ResetSink();
};

// Collects every line logged while it lives, and puts the console sink back afterwards.
// Tests use it to read what the code logged.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts(LogLevel level) const;
    bool Contains(LogLevel level, std::string_view text) const;
    void Clear();

  private:
    mutable std::mutex _mutex;
    std::vector<LogLine> _lines;
};

}  // namespace frogjump::platform
