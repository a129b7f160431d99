/*
 * Hands requests straight to StaticFiles and inspects the answers, with no socket or running
 * server between. The fixture builds a small web folder with a secret beside it, and gtest makes a
 * new fixture per test, so a test may add, age or remove files without touching the others. Files
 * must be in the state a test wants before the step that looks at them: the constructor itself
 * requires index.html, while a gzip copy may appear later.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "server/http/StaticFiles.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;
using testing::TempDir;

// A built web game next to a file that must never be served.
class StaticFilesTest : public ::testing::Test {
  protected:
    StaticFilesTest() {
        std::filesystem::create_directories(Root() / "sub");
        Write(Root() / "index.html", "<!doctype html>");
        // The length of 4 is needed: built from the literal alone, the string would end at the
        // leading zero byte and be empty.
        Write(Root() / "frogjump.wasm", std::string("\0asm", 4));
        Write(Root() / "frogjump.js", "var Module;");
        Write(Root() / ".hidden", "hidden");
        Write(Root() / "sub" / "note.txt", "note");
        // Sits one level above Root(), so a target that climbs out by a single ".." would reach
        // it.
        Write(_folder.Path() / "secret.txt", "secret");
    }

    std::filesystem::path Root() const { return _folder.Path() / "web"; }

    // The stream is a temporary, closed at the end of the statement, so the text is written out
    // before the next step. Binary mode keeps the bytes as given.
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    static HttpRequest Get(const std::string& target, http::verb verb = http::verb::get) {
        HttpRequest request{verb, target, 11};
        return request;
    }

    TempDir _folder;
};

TEST_F(StaticFilesTest, ServesTheBuildWithItsTypes) {
    StaticFiles files(Root(), "v1");
    struct Case {
        const char* target;
        const char* type;
        std::string body;
    };
    for (const Case& file :
         {Case{"/play/", "text/html; charset=utf-8", "<!doctype html>"},
          Case{"/play/index.html?seed=1", "text/html; charset=utf-8", "<!doctype html>"},
          Case{"/play/frogjump.wasm", "application/wasm", std::string("\0asm", 4)},
          Case{"/play/frogjump.js", "text/javascript; charset=utf-8", "var Module;"}}) {
        auto answer = files.Answer(Get(file.target));
        EXPECT_EQ(answer.result(), http::status::ok) << file.target;
        EXPECT_EQ(answer[http::field::content_type], file.type) << file.target;
        EXPECT_EQ(answer.body(), file.body) << file.target;
        EXPECT_EQ(answer[http::field::cache_control], "no-cache") << file.target;
    }
}

TEST_F(StaticFilesTest, NothingOutsideTheFolderNorHidden) {
    StaticFiles files(Root(), "v1");
    // Covers plain, nested, percent-encoded and backslash climbs, a hidden file, an absent one, a
    // folder and a doubled slash. The doubled slash matters because appending "/etc/passwd" to a
    // std::filesystem path replaces the path instead of extending it.
    for (const char* target : {"/play/../secret.txt", "/play/sub/../../secret.txt",
                               "/play/%2e%2e/secret.txt", "/play/.hidden", "/play/missing.js",
                               "/play/sub", "/play//etc/passwd", "/play/sub\\..\\..\\secret.txt"}) {
        auto answer = files.Answer(Get(target));
        EXPECT_EQ(answer.result(), http::status::not_found) << target;
        // Also fails if the 404 page repeats the requested path, since several targets contain the
        // word.
        EXPECT_EQ(answer.body().find("secret"), std::string::npos) << target;
    }
    // A plain file in the same subfolder is served, so the refusals above don't come from
    // subfolders being closed.
    EXPECT_EQ(files.Answer(Get("/play/sub/note.txt")).body(), "note");
}

TEST_F(StaticFilesTest, TheBareFolderRedirectsToItsIndex) {
    auto answer = StaticFiles(Root(), "v1").Answer(Get("/play"));
    EXPECT_EQ(answer.result(), http::status::moved_permanently);
    EXPECT_EQ(answer[http::field::location], "/play/");
}

TEST_F(StaticFilesTest, ARepeatedRequestIsAnsweredByTheTag) {
    StaticFiles files(Root(), "v7");
    std::string tag(files.Answer(Get("/play/frogjump.wasm"))[http::field::etag]);
    EXPECT_NE(tag.find("v7"), std::string::npos);

    HttpRequest again = Get("/play/frogjump.wasm");
    again.set(http::field::if_none_match, tag);
    auto unchanged = files.Answer(again);
    EXPECT_EQ(unchanged.result(), http::status::not_modified);
    EXPECT_TRUE(unchanged.body().empty());

    // Another build's copy is sent in full.
    again.set(http::field::if_none_match,
              std::string(
                  StaticFiles(Root(), "v8").Answer(Get("/play/frogjump.wasm"))[http::field::etag]));
    EXPECT_EQ(files.Answer(again).result(), http::status::ok);
}

TEST_F(StaticFilesTest, AFreshGzipCopyGoesToBrowsersThatTakeIt) {
    StaticFiles files(Root(), "v1");
    // Written after StaticFiles was built, so the copy has to be noticed when answering. Its text
    // is not real gzip data, which shows that the bytes are passed on as they are.
    Write(Root() / "frogjump.wasm.gz", "packed");
    HttpRequest request = Get("/play/frogjump.wasm");
    request.set(http::field::accept_encoding, "gzip, deflate, br");
    auto packed = files.Answer(request);
    EXPECT_EQ(packed.body(), "packed");
    EXPECT_EQ(packed[http::field::content_encoding], "gzip");
    EXPECT_EQ(packed[http::field::content_type], "application/wasm");

    auto plain = files.Answer(Get("/play/frogjump.wasm"));
    EXPECT_EQ(plain.body(), std::string("\0asm", 4));
    EXPECT_TRUE(plain[http::field::content_encoding].empty());
    // Different tags keep a cache from taking one form for the other.
    EXPECT_NE(plain[http::field::etag], packed[http::field::etag]);

    // A copy older than its file is left alone: the build was redone since.
    std::filesystem::last_write_time(
        Root() / "frogjump.wasm.gz",
        std::filesystem::last_write_time(Root() / "frogjump.wasm") - std::chrono::hours(1));
    EXPECT_EQ(files.Answer(request).body(), std::string("\0asm", 4));
}

TEST_F(StaticFilesTest, ServesReadsUnderPlayOnly) {
    StaticFiles files(Root(), "v1");
    EXPECT_TRUE(files.Serves(Get("/play")));
    EXPECT_TRUE(files.Serves(Get("/play/frogjump.js")));
    EXPECT_TRUE(files.Serves(Get("/play/", http::verb::head)));
    EXPECT_FALSE(files.Serves(Get("/play/", http::verb::post)));
    // Shares the letters of "/play" but not the path segment.
    EXPECT_FALSE(files.Serves(Get("/playground")));
    EXPECT_FALSE(files.Serves(Get("/v1/health")));
}

TEST_F(StaticFilesTest, AFolderWithoutTheGameIsRefused) {
    std::filesystem::remove(Root() / "index.html");
    EXPECT_THROW(StaticFiles(Root(), "v1"), std::runtime_error);
}

}  // namespace
}  // namespace frogjump::server
