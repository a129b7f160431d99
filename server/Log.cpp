#include "server/Log.h"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace frogjump::server {
namespace {

constexpr auto GATHER_TIME = std::chrono::milliseconds(2);

// 2026-01-31T12:34:56.789Z
std::string UtcNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                       milliseconds);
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

    void Add(std::string_view line) {
        std::string stamped = fmt::format("{} {}\n", UtcNow(), line);
        std::lock_guard lock(_mutex);
        if (_pending.empty()) {
            _wake.notify_one();  // otherwise the writer is busy and takes this line next
        }
        _pending += stamped;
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
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace

void LogLine(std::string_view line) {
    static LogWriter writer;
    writer.Add(line);
}

}  // namespace frogjump::server
