#include "server/Log.h"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace frogjump::server {
namespace {

constexpr auto GATHER_TIME = std::chrono::milliseconds(2);

// Appends the time as 2026-01-31T12:34:56.789Z. The text up to the second is the same for every
// line within it, so it is formatted once a second rather than once a line.
class UtcStamp {
  public:
    void AppendTo(std::string& out) {
        auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        std::time_t seconds = milliseconds / 1000;
        if (seconds != _second) {
            std::tm utc{};
            gmtime_r(&seconds, &utc);
            _secondText =
                fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.", utc.tm_year + 1900,
                            utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
            _second = seconds;
        }
        auto millisecond = static_cast<int>(milliseconds % 1000);
        out += _secondText;
        out += static_cast<char>('0' + millisecond / 100);
        out += static_cast<char>('0' + millisecond / 10 % 10);
        out += static_cast<char>('0' + millisecond % 10);
        out += 'Z';
    }

  private:
    std::time_t _second = -1;
    std::string _secondText;
};

std::string_view LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            fmt::format_to(std::back_inserter(out), "\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
}

class LogWriter {
  public:
    LogWriter() : _thread([this] { Run(); }) {}

    ~LogWriter() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }

    void Add(LogLevel level, std::string_view line) {
        // Stamped and queued under the lock, in one copy: the lines stay in the order of their
        // times, and each line is copied once.
        std::lock_guard lock(_mutex);
        if (_pending.empty()) {
            _wake.notify_one();  // otherwise the writer is busy and takes this line next
        }
        _stamp.AppendTo(_pending);
        _pending += ' ';
        _pending += LevelName(level);
        _pending += ' ';
        AppendEscaped(_pending, line);
        _pending += '\n';
    }

  private:
    void Run() {
        std::string lines;
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_pending.empty(); });
                if (_pending.empty()) {
                    return;  // stopping, and everything is written
                }
                // Lines that follow within a moment share the write.
                _wake.wait_for(lock, GATHER_TIME, [this] { return _stopping; });
                lines.swap(_pending);
            }
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            std::fflush(stdout);
            lines.clear();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::string _pending;
    UtcStamp _stamp;  // under the mutex
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace

void LogLine(LogLevel level, std::string_view line) {
    static LogWriter writer;
    writer.Add(level, line);
}

}  // namespace frogjump::server
