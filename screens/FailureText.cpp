#include "screens/FailureText.h"

#include "platform/hosted/BackendError.h"
#include "platform/hosted/Value.h"
#include "protocol/Status.h"

namespace frogjump::screens {

using platform::BackendError;
using protocol::Status;

namespace {

// The backend's refusal of amounts beyond what its players can have earned says so in its
// message; every other permission refusal is a plain "not allowed".
constexpr const char* TOO_MANY_SECONDS_MESSAGE = "more seconds than can have been earned";

std::string RefusalText(const BackendError& error) {
    std::optional<Status> status = protocol::StatusFromName(error.StatusName());
    if (!status) {
        return "服务器出错了，请稍后再试";
    }
    switch (*status) {
        case Status::Unauthenticated:
            return "登录已过期，请重新登录";
        case Status::PermissionDenied:
            // Written for the player: the server's own refusal of a banned player's sign-in.
            if (error.what() == protocol::BANNED_MESSAGE) {
                return std::string(protocol::BANNED_MESSAGE);
            }
            if (std::string(error.what()).find(TOO_MANY_SECONDS_MESSAGE) != std::string::npos) {
                return "秒数超出了可以获得的范围";
            }
            return "没有权限进行这个操作";
        case Status::ResourceExhausted:
            return "操作太频繁，请稍后再试";
        case Status::Unavailable:
        case Status::Aborted:  // still writing the same call after every retry
            return "服务器暂时不可用，请稍后再试";
        case Status::InvalidArgument:
        case Status::NotFound:
        case Status::KeyReused:
            return "请求被服务器拒绝了";
        case Status::Internal:
            break;
    }
    return "服务器出错了，请稍后再试";
}

}  // namespace

std::string FailureText(const std::exception& error) {
    if (const auto* backend = dynamic_cast<const BackendError*>(&error)) {
        switch (backend->GetReach()) {
            case BackendError::Reach::Unreachable:
                return "无法连接服务器，请检查网络";
            case BackendError::Reach::TimedOut:
                return "服务器响应超时，请稍后再试";
            case BackendError::Reach::Untrusted:
                return UNTRUSTED_SERVER_TEXT;
            case BackendError::Reach::Answered:
                return RefusalText(*backend);
        }
    }
    if (dynamic_cast<const platform::ValueConversionError*>(&error) != nullptr) {
        return "服务器返回的数据有误";
    }
    return "出了点问题，请稍后再试";
}

}  // namespace frogjump::screens
