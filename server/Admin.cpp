#include "server/Admin.h"

#include "server/ServerClock.h"
#include "server/auth/Sessions.h"

namespace frogjump::server {

using protocol::Json;

namespace {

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
    PutMeta(storage, "news",
            {{"shouldDisplay", shouldDisplay}, {"caption", caption}, {"text", text}});
}

void SetTotalSeconds(Storage& storage, std::int64_t totalSeconds) {
    if (totalSeconds < 0) {
        throw protocol::CallError(protocol::Status::InvalidArgument,
                                  "the total must not be negative");
    }
    PutMeta(storage, "totalSeconds", totalSeconds);
}

void RevokePlayer(Storage& storage, const std::string& uid) {
    if (uid.empty()) {
        throw protocol::CallError(protocol::Status::InvalidArgument, "the uid must not be empty");
    }
    WriteAndWait(storage, Sessions::RevokePlayer(uid, ServerClock().NowSeconds()));
}

}  // namespace frogjump::server
