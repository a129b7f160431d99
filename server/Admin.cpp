/*
 * Changes the operator's part of the tree. Each change is a function run by the storage's writer
 * and goes through WriteAndWait, so the caller blocks until the outcome is known. The setters
 * overwrite what is stored, while the starting content fills gaps only. A negative total or an
 * empty uid is refused before a write is queued.
 */
#include "server/Admin.h"

#include <fmt/format.h>

#include "server/ServerClock.h"
#include "server/auth/Sessions.h"

namespace frogjump::server {

using protocol::Json;

namespace {

Json NewsOf(bool shouldDisplay, const std::string& caption, const std::string& text) {
    return {{"shouldDisplay", shouldDisplay}, {"caption", caption}, {"text", text}};
}

// `name` is captured as a bare pointer and must outlive the write; the callers pass string
// literals.
void PutMeta(Storage& storage, const char* name, Json value) {
    WriteAndWait(storage, [name, value = std::move(value)](TreeWriter& writer) {
        writer.PutMeta(name, value);
        return Json();
    });
}

}  // namespace

void SetVersion(Storage& storage, const std::string& version) {
    PutMeta(storage, "version", version);
}

void SetNews(Storage& storage, bool shouldDisplay, const std::string& caption,
             const std::string& text) {
    PutMeta(storage, "news", NewsOf(shouldDisplay, caption, text));
}

void SetTotalSeconds(Storage& storage, std::int64_t totalSeconds) {
    if (totalSeconds < 0) {
        throw protocol::CallError(protocol::Status::InvalidArgument,
                                  "the total must not be negative");
    }
    PutMeta(storage, "totalSeconds", totalSeconds);
}

std::vector<std::string> WriteMissingContent(Storage& storage, const StartingContent& content) {
    const std::vector<std::pair<std::string, Json>> defaults = {
        {"version", content.version},
        {"news", NewsOf(false, "", "")},
        {"totalSeconds", content.totalSeconds}};
    Json written = WriteAndWait(storage, [defaults](TreeWriter& writer) {
        Json names = Json::array();
        for (const auto& [name, value] : defaults) {
            // Presence decides, not content: a stored total of 0 counts as set and stays. A total
            // of 0 written here is reported as "/totalSeconds = 0".
            if (!writer.Meta(name)) {
                writer.PutMeta(name, value);
                names.push_back(fmt::format("/{} = {}", name, protocol::DumpJson(value)));
            }
        }
        return names;
    });
    return written.get<std::vector<std::string>>();
}

void RevokePlayer(Storage& storage, const std::string& uid) {
    if (uid.empty()) {
        throw protocol::CallError(protocol::Status::InvalidArgument, "the uid must not be empty");
    }
    // The time is read here, before the write is queued, not when the writer gets to it.
    WriteAndWait(storage, Sessions::RevokePlayer(uid, ServerClock().NowSeconds()));
}

}  // namespace frogjump::server
