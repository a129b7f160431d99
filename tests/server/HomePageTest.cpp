/*
 * Fetches the server's home page as a browser would and checks its type, the texts and links it
 * must hold, and that the counter its script follows really sends values.
 */
#include <gtest/gtest.h>

#include "server/auth/HttpGet.h"
#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

class HomePageTest : public ServerFixture {
  protected:
    // HttpGet wants a full URL, so the target is put behind the loopback address and the port this
    // test's server listens on.
    HttpPage Page(const std::string& target) {
        return HttpGet("http://127.0.0.1:" + std::to_string(_server->Port()) + target);
    }
};

TEST_F(HomePageTest, RootAnswersThePageOfTheGameWithTheLiveCounter) {
    // A query behind the root makes no difference to the page.
    for (const char* target : {"/", "/?from=channel"}) {
        HttpPage page = Page(target);
        EXPECT_EQ(page.status, 200) << target;
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8") << target;
        EXPECT_NE(page.body.find("<title>frogjump</title>"), std::string::npos);
        EXPECT_NE(page.body.find("世界剩余的时间"), std::string::npos);
        EXPECT_NE(page.body.find("获取游戏"), std::string::npos);
        EXPECT_NE(page.body.find(R"(<a href="/play/">)"), std::string::npos);
        // The same watch the game keeps, which a browser's EventSource can follow.
        EXPECT_NE(page.body.find(R"(new EventSource("/v1/db/totalSeconds"))"), std::string::npos);
    }
    EventStream watch(_server->Port(), "/v1/db/totalSeconds");
    // The first value comes without any change being made: 0, as the tree is fresh.
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 0);
}

TEST_F(HomePageTest, OtherPagesAreStillNotFound) {
    // Near misses of the root path, which must not be answered with the home page.
    for (const char* target : {"/index.html", "//", "/v1"}) {
        EXPECT_EQ(Page(target).status, 404) << target;
    }
}

}  // namespace
}  // namespace frogjump::server::testing
