/*
 * Checks that a failure inside a request handler becomes an error answer and does not escape from
 * the API. A storage that throws whatever the test picks stands behind a real Api, and a plain
 * read request is sent through it for each kind of failure.
 */
#include <gtest/gtest.h>

#include <functional>

#include "server/Api.h"
#include "server/storage/SqlConnection.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;

// A storage whose reads fail with what the test chooses.
class FailingStorage : public Storage {
  public:
    explicit FailingStorage(std::function<void()> fail) : _fail(std::move(fail)) {}

    // The reader function is not called; throwing from here puts the failure in the middle of the
    // handler's work.
    void Read(const std::function<void(TreeReader&)>&) override { _fail(); }
    void Write(WriteFunction, WriteDone) override { _fail(); }
    void SetDelivery(Delivery) override {}
    void Subscribe(ChangeListener) override {}
    void Close() override {}

  private:
    std::function<void()> _fail;
};

struct Failure {
    const char* what;
    std::function<void()> fail;
    unsigned status;
};

TEST(ApiTest, AnythingAHandlerThrowsEndsTheRequestWithAnErrorAnswer) {
    // Storage trouble is answered with 503. Everything else gives 500, including a thrown int,
    // which a handler for std::exception alone would let through.
    const std::vector<Failure> failures = {
        {"storage error", [] { throw StorageError("disk on fire"); }, 503},
        {"standard exception", [] { throw std::logic_error("a bug"); }, 500},
        {"anything else", [] { throw 42; }, 500},
    };
    for (const Failure& failure : failures) {
        FailingStorage storage(failure.fail);
        Sessions sessions(storage);
        IdTokenVerifier verifier({});
        ServerClock clock;
        Api api(storage, sessions, verifier, nullptr, clock, false, ServerLimits{});
        HttpRequest request(http::verb::get, "/v1/db/version", 11);
        std::vector<ApiReply> replies;
        // The answers are collected in a vector so that a second reply to the same request would
        // be noticed as well as a missing one. The reply must have come by the time Handle
        // returns.
        EXPECT_NO_THROW(api.Handle(request, "127.0.0.1", [&](ApiReply reply) {
            replies.push_back(std::move(reply));
        })) << failure.what;
        ASSERT_EQ(replies.size(), 1u) << failure.what;
        EXPECT_EQ(replies[0].status, failure.status) << failure.what;
        EXPECT_TRUE(replies[0].body["error"]["message"].is_string()) << failure.what;
    }
}

}  // namespace
}  // namespace frogjump::server
