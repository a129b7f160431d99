/*
 * Carries out the operator's commands and fills in starting content, each as a write function
 * handed to the storage. The commands block in WriteAndWait and word their reply from the answer
 * the write returned. Starting content goes through one shared write function, run either once
 * while the caller waits or from a retry thread that can give up while an answer is still pending.
 * That thread keeps a reference to the storage, so the storage must outlive it.
 */
#include "server/Admin.h"

#include <fmt/format.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "server/Log.h"
#include "server/ServerClock.h"
#include "server/auth/Sessions.h"

namespace frogjump::server {

using protocol::Json;

namespace {

Json NewsOf(bool shouldDisplay, const std::string& caption, const std::string& text) {
    return {{"shouldDisplay", shouldDisplay}, {"caption", caption}, {"text", text}};
}

void PutMeta(Storage& storage, const char* name, Json value) {
    // `name` is captured as a bare pointer; the string literals passed by the setters stay valid
    // however late the write runs.
    WriteAndWait(storage, [name, value = std::move(value)](TreeWriter& writer) {
        writer.PutMeta(name, value);
        return Json();
    });
}

}  // namespace

std::string SetVersion(Storage& storage, const std::string& version) {
    PutMeta(storage, "version", version);
    return "version set to " + version;
}

std::string SetNews(Storage& storage, bool shouldDisplay, const std::string& caption,
                    const std::string& text) {
    Json news = NewsOf(shouldDisplay, caption, text);
    PutMeta(storage, "news", news);
    return "news set to " + protocol::DumpJson(news);
}

std::string SetTotalSeconds(Storage& storage, std::int64_t totalSeconds) {
    // Checked before any write, so a refused total leaves the stored one as it was; 0 is accepted.
    if (totalSeconds < 0) {
        throw protocol::CallError(protocol::Status::InvalidArgument,
                                  "the total must not be negative");
    }
    PutMeta(storage, "totalSeconds", totalSeconds);
    return fmt::format("total seconds set to {}", totalSeconds);
}

namespace {

WriteFunction MissingContentWrite(const StartingContent& content) {
    const std::vector<std::pair<std::string, Json>> defaults = {
        {"version", content.version},
        {"news", NewsOf(false, "", "")},
        {"totalSeconds", content.totalSeconds}};
    // The defaults are copied into the write, which may still run after the caller's `content` is
    // gone.
    return [defaults](TreeWriter& writer) {
        Json names = Json::array();
        for (const auto& [name, value] : defaults) {
            // Testing and writing inside the same write function keeps values already there. If
            // only the total is missing and the default is 500, the answer is ["/totalSeconds =
            // 500"].
            if (!writer.Meta(name)) {
                writer.PutMeta(name, value);
                names.push_back(fmt::format("/{} = {}", name, protocol::DumpJson(value)));
            }
        }
        return names;
    };
}

constexpr auto UNREACHABLE_RETRY = std::chrono::seconds(1);
constexpr auto STOP_CHECK = std::chrono::milliseconds(100);

// The outcome of `write`, or nullopt when the thread is told to stop first.
std::optional<WriteOutcome> WriteUnlessStopped(Storage& storage, WriteFunction write,
                                               const std::stop_token& stop) {
    // Shared with the callback, because a stop can end this function before the storage answers;
    // the late answer then still has a promise to fill.
    auto outcome = std::make_shared<std::promise<WriteOutcome>>();
    std::future<WriteOutcome> answered = outcome->get_future();
    storage.Write(std::move(write),
                  [outcome](WriteOutcome result) { outcome->set_value(std::move(result)); });
    // A future cannot be woken by a stop token, so the wait is cut into slices of 100 ms. Stopping
    // abandons only the wait: the write already handed over may still take effect.
    while (answered.wait_for(STOP_CHECK) != std::future_status::ready) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
    return answered.get();
}

}  // namespace

std::vector<std::string> WriteMissingContent(Storage& storage, const StartingContent& content) {
    return WriteAndWait(storage, MissingContentWrite(content)).get<std::vector<std::string>>();
}

std::jthread WriteMissingContentWhenReachable(Storage& storage, StartingContent content) {
    return std::jthread([&storage, content = std::move(content)](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any pause;
        std::unique_lock lock(mutex);
        auto stopped = [&stop] { return stop.stop_requested(); };
        // Nothing notifies `pause`, so this is a one-second sleep that a stop request cuts short;
        // it comes before the first try too. The mutex guards no data and is there because the
        // wait needs a lock.
        while (!pause.wait_for(lock, stop, UNREACHABLE_RETRY, stopped)) {
            std::optional<WriteOutcome> outcome =
                WriteUnlessStopped(storage, MissingContentWrite(content), stop);
            if (!outcome) {
                return;
            }
            if (const auto* written = std::get_if<Json>(&*outcome)) {
                for (const Json& name : *written) {
                    LogLine("fresh tree: wrote " + name.get<std::string>());
                }
                return;
            }
            // Only Unavailable leads to another round; any other refusal is logged and ends the
            // thread.
            if (const auto& refusal = std::get<protocol::CallError>(*outcome);
                refusal.status != protocol::Status::Unavailable) {
                LogLine(std::string("cannot write the starting content: ") + refusal.what());
                return;
            }
        }
    });
}

namespace {

void CheckUid(const std::string& uid) {
    if (uid.empty()) {
        throw protocol::CallError(protocol::Status::InvalidArgument, "the uid must not be empty");
    }
}

std::string SessionsText(const Json& answer) {
    // A count of 1 gives "1 session", while 0 gives "0 sessions".
    std::int64_t count = answer["sessions"].get<std::int64_t>();
    return fmt::format("{} session{}", count, count == 1 ? "" : "s");
}

}  // namespace

std::string RevokePlayer(Storage& storage, const std::string& uid) {
    CheckUid(uid);
    Json answer = WriteAndWait(storage, Sessions::RevokePlayer(uid, ServerClock().NowSeconds()));
    return fmt::format("revoked {} of {}", SessionsText(answer), uid);
}

std::string BanPlayer(Storage& storage, const std::string& uid) {
    CheckUid(uid);
    Json answer = WriteAndWait(storage, Sessions::BanPlayer(uid, ServerClock().NowSeconds()));
    // Banning a banned player is no error: the reply says "still banned" and counts the sessions
    // this call ended.
    return fmt::format("{} {}; ended {}", answer["already"].get<bool>() ? "still banned" : "banned",
                       uid, SessionsText(answer));
}

std::string UnbanPlayer(Storage& storage, const std::string& uid) {
    CheckUid(uid);
    Json answer = WriteAndWait(storage, Sessions::UnbanPlayer(uid));
    return answer["was"].get<bool>() ? "unbanned " + uid : uid + " was not banned";
}

}  // namespace frogjump::server
