/*
 * Throws one exception per table row and compares the text that FailureText makes of it with the
 * exact Chinese sentence expected. The rows cover backend errors by status, by how the server was
 * reached and by message, then a value of the wrong type and a plain runtime error. Exact equality
 * also proves that no part of the technical detail gets into the text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/hosted/BackendError.h"
#include "platform/hosted/Value.h"
#include "screens/FailureText.h"

namespace frogjump::screens::testing {
namespace {

using platform::BackendError;
using protocol::Status;

struct Case {
    const char* name;
    std::function<void()> fail;
    const char* text;
};

TEST(FailureText, EachKindOfFailureHasItsOwnChineseTextWithoutTheDetail) {
    const char* detail = "reading /users: port 18931 after 0 ms: Couldn't connect to server";
    // An unknown status name and Internal expect the same sentence, so an unrecognised status
    // falls back to the wording for a server fault.
    const Case cases[] = {
        {"network down",
         [&] { throw BackendError(Status::Unavailable, detail, BackendError::Reach::Unreachable); },
         "无法连接服务器，请检查网络"},
        {"no answer in time",
         [&] { throw BackendError(Status::Unavailable, detail, BackendError::Reach::TimedOut); },
         "服务器响应超时，请稍后再试"},
        {"certificate not trusted",
         [&] { throw BackendError(Status::Unavailable, detail, BackendError::Reach::Untrusted); },
         "无法验证服务器证书"},
        {"backend down after the retries", [&] { throw BackendError(Status::Unavailable, detail); },
         "服务器暂时不可用，请稍后再试"},
        {"session expired", [&] { throw BackendError(Status::Unauthenticated, detail); },
         "登录已过期，请重新登录"},
        {"more seconds than earned",
         [] {
             // PermissionDenied has three texts, told apart by the message: this one, the ban
             // message below, and a general refusal for other details.
             throw BackendError(Status::PermissionDenied,
                                "contribute: more seconds than can have been earned");
         },
         "秒数超出了可以获得的范围"},
        {"a banned player's sign-in",
         [] {
             throw BackendError(Status::PermissionDenied, std::string(protocol::BANNED_MESSAGE));
         },
         "该账号已被封禁"},
        {"another permission refusal",
         [&] { throw BackendError(Status::PermissionDenied, detail); }, "没有权限进行这个操作"},
        {"too many requests", [&] { throw BackendError(Status::ResourceExhausted, detail); },
         "操作太频繁，请稍后再试"},
        {"bad request", [&] { throw BackendError(Status::InvalidArgument, detail); },
         "请求被服务器拒绝了"},
        {"unknown status name", [&] { throw BackendError("TEAPOT", detail); },
         "服务器出错了，请稍后再试"},
        {"server fault", [&] { throw BackendError(Status::Internal, detail); },
         "服务器出错了，请稍后再试"},
        {"a record of the wrong kind", [] { platform::Value(1.5).AsInt64(); },
         "服务器返回的数据有误"},
        {"anything else", [&] { throw std::runtime_error(detail); }, "出了点问题，请稍后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            // Reached only when the row threw nothing; it records a failure and the loop goes on
            // with the next row.
            ADD_FAILURE() << "did not fail";
        } catch (const std::exception& error) {
            // Caught by reference, so FailureText still sees the real type of the error behind
            // std::exception.
            EXPECT_EQ(FailureText(error), c.text);
        }
    }
}

}  // namespace
}  // namespace frogjump::screens::testing
