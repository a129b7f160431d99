/*
 * Sends lines through one process-wide sink behind a mutex. LogCapture installs a sink that stores
 * them in its own list.
 */
#include "platform/services/Log.h"

#include <algorithm>
#include <cstdio>

namespace frogjump::platform {

namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

void WriteToConsole(const LogLine& line) {
    std::FILE* stream = line.level == LogLevel::Information ? stdout : stderr;
    std::fwrite(line.text.data(), 1, line.text.size(), stream);
    std::fputc('\n', stream);
    // Flushed per line, so that the text is out even if the process dies right after.
    std::fflush(stream);
}

Log::Sink& CurrentSink() {
    static Log::Sink sink = WriteToConsole;
    return sink;
}

}  // namespace

void Log::Info(std::string_view text) {
    Write(LogLevel::Information, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, std::string(text)};
    // Held while the sink runs, so lines from different threads do not mix. The mutex is not
    // recursive: a sink must not log or change the sink.
    std::lock_guard lock(SinkMutex());
    CurrentSink()(line);
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    CurrentSink() = std::move(sink);
}

void Log::ResetSink() {
    SetSink(WriteToConsole);
}

LogCapture::LogCapture() {
    Log::SetSink([this](const LogLine& line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    // Waits for a line being delivered, so no thread is still inside the capturing sink when the
    // members go away.
    Log::ResetSink();
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_mutex);
    // A copy, so the caller can walk it while other threads keep logging.
    return _lines;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> texts;
    for (const LogLine& line : _lines) {
        if (line.level == level) {
            texts.push_back(line.text);
        }
    }
    return texts;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(_mutex);
    return std::any_of(_lines.begin(), _lines.end(), [&](const LogLine& line) {
        // Matches the whole line, not a part of it.
        return line.level == level && line.text == text;
    });
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

}  // namespace frogjump::platform
