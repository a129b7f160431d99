/*
 * Checks how StaticFiles serves a built web game under /play: which targets it answers, with which
 * headers, and which it hides. Each test gets a new temporary folder with a web root and a secret
 * beside it, builds StaticFiles on that root with a build version, and hands it requests directly,
 * without a socket. An answer carries either a text of its own or an open file, and Body() reads
 * whichever it is, so the tests compare the bytes sent.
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
        // The length is given because the text begins with a zero byte; without it the string
        // would end there and the file would be empty.
        Write(Root() / "frogjump.wasm", std::string("\0asm", 4));
        Write(Root() / "frogjump.js", "var Module;");
        Write(Root() / ".hidden", "hidden");
        Write(Root() / "sub" / "note.txt", "note");
        Write(_folder.Path() / "secret.txt", "secret");
    }

    // One level below the temporary folder, so that a single ".." from here reaches secret.txt.
    std::filesystem::path Root() const { return _folder.Path() / "web"; }

    static void Write(const std::filesystem::path& file, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before the next step.
        std::ofstream(file, std::ios::binary) << text;
    }

    static HttpRequest Get(const std::string& target, http::verb verb = http::verb::get) {
        // 11 is how Beast writes HTTP/1.1.
        HttpRequest request{verb, target, 11};
        return request;
    }

    // What the answer sends after its head: its own text, or the whole of its file.
    static std::string Body(StaticFiles::Answered& answer) {
        if (!answer.file) {
            return answer.response.body();
        }
        std::string text(answer.file->size(), '\0');
        boost::beast::error_code error;
        // Shrinks the text to the bytes really read, so a short read shows as a difference.
        // Reading moves the file's position, so an answer with a file can be read here only once.
        text.resize(answer.file->file().read(text.data(), text.size(), error));
        EXPECT_FALSE(error) << error.message();
        return text;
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
    // The bare folder stands for index.html, and a query after the name does not change which file
    // is found.
    for (const Case& file :
         {Case{"/play/", "text/html; charset=utf-8", "<!doctype html>"},
          Case{"/play/index.html?seed=1", "text/html; charset=utf-8", "<!doctype html>"},
          Case{"/play/frogjump.wasm", "application/wasm", std::string("\0asm", 4)},
          Case{"/play/frogjump.js", "text/javascript; charset=utf-8", "var Module;"}}) {
        auto answer = files.Answer(Get(file.target));
        EXPECT_EQ(answer.response.result(), http::status::ok) << file.target;
        EXPECT_EQ(answer.response[http::field::content_type], file.type) << file.target;
        EXPECT_EQ(answer.response[http::field::content_length], std::to_string(file.body.size()));
        EXPECT_EQ(Body(answer), file.body) << file.target;
        EXPECT_EQ(answer.response[http::field::cache_control], "no-cache") << file.target;
    }
}

TEST_F(StaticFilesTest, NothingOutsideTheFolderNorHidden) {
    // Links that lead out of the folder, to a file or to a folder, are as outside as the file.
    std::filesystem::create_symlink(_folder.Path() / "secret.txt", Root() / "linked.txt");
    std::filesystem::create_directory_symlink(_folder.Path(), Root() / "up");
    // A request for frogjump.js that accepts gzip would look for this name, so the packed copy
    // needs the same check as the file itself.
    std::filesystem::create_symlink(_folder.Path() / "secret.txt", Root() / "frogjump.js.gz");
    std::filesystem::create_symlink(Root() / "sub" / "note.txt", Root() / "inside.txt");
    StaticFiles files(Root(), "v1");
    // "%2e%2e" is ".." once decoded. In "/play//etc/passwd" the rest after "/play/" is an absolute
    // path, and joining one to the root with std::filesystem would drop the root.
    for (const char* target :
         {"/play/../secret.txt", "/play/sub/../../secret.txt", "/play/%2e%2e/secret.txt",
          "/play/.hidden", "/play/missing.js", "/play/sub", "/play//etc/passwd",
          "/play/sub\\..\\..\\secret.txt", "/play/linked.txt", "/play/up/secret.txt"}) {
        auto answer = files.Answer(Get(target));
        EXPECT_EQ(answer.response.result(), http::status::not_found) << target;
        // Several targets hold the word themselves, so the not-found text may not repeat the
        // target either.
        EXPECT_EQ(Body(answer).find("secret"), std::string::npos) << target;
    }
    HttpRequest packed = Get("/play/frogjump.js");
    packed.set(http::field::accept_encoding, "gzip");
    auto answer = files.Answer(packed);
    EXPECT_EQ(Body(answer), "var Module;") << "a gzip copy linked from outside is not sent";
    EXPECT_TRUE(answer.response[http::field::content_encoding].empty());
    for (const char* target : {"/play/sub/note.txt", "/play/inside.txt"}) {
        auto inside = files.Answer(Get(target));
        EXPECT_EQ(Body(inside), "note") << target;
    }
}

// Without the closing slash a browser would resolve the page's relative links against "/" and miss
// the files under /play/.
TEST_F(StaticFilesTest, TheBareFolderRedirectsToItsIndex) {
    auto answer = StaticFiles(Root(), "v1").Answer(Get("/play")).response;
    EXPECT_EQ(answer.result(), http::status::moved_permanently);
    EXPECT_EQ(answer[http::field::location], "/play/");
}

TEST_F(StaticFilesTest, ARepeatedRequestIsAnsweredByTheTag) {
    StaticFiles files(Root(), "v7");
    // Copied into a string because the answer that holds the header is gone when the statement
    // ends.
    std::string tag(files.Answer(Get("/play/frogjump.wasm")).response[http::field::etag]);
    // With the version in the tag, a new build changes the tags even of files whose bytes stayed
    // the same.
    EXPECT_NE(tag.find("v7"), std::string::npos);

    HttpRequest again = Get("/play/frogjump.wasm");
    again.set(http::field::if_none_match, tag);
    auto unchanged = files.Answer(again);
    EXPECT_EQ(unchanged.response.result(), http::status::not_modified);
    EXPECT_TRUE(Body(unchanged).empty());

    // Another build's copy is sent in full.
    again.set(http::field::if_none_match, std::string(StaticFiles(Root(), "v8")
                                                          .Answer(Get("/play/frogjump.wasm"))
                                                          .response[http::field::etag]));
    EXPECT_EQ(files.Answer(again).response.result(), http::status::ok);
}

TEST_F(StaticFilesTest, AFreshGzipCopyGoesToBrowsersThatTakeIt) {
    StaticFiles files(Root(), "v1");
    // Written after StaticFiles was built and still expected to be found, so copies are looked for
    // at the time of the request.
    Write(Root() / "frogjump.wasm.gz", "packed");
    HttpRequest request = Get("/play/frogjump.wasm");
    request.set(http::field::accept_encoding, "gzip, deflate, br");
    auto packed = files.Answer(request);
    EXPECT_EQ(Body(packed), "packed");
    EXPECT_EQ(packed.response[http::field::content_encoding], "gzip");
    EXPECT_EQ(packed.response[http::field::content_type], "application/wasm");

    auto plain = files.Answer(Get("/play/frogjump.wasm"));
    EXPECT_EQ(Body(plain), std::string("\0asm", 4));
    EXPECT_TRUE(plain.response[http::field::content_encoding].empty());
    // The two forms need different tags, or a browser holding one could be told that it is still
    // current when it asks for the other.
    EXPECT_NE(plain.response[http::field::etag], packed.response[http::field::etag]);

    // A copy older than its file is left alone: the build was redone since.
    std::filesystem::last_write_time(
        Root() / "frogjump.wasm.gz",
        std::filesystem::last_write_time(Root() / "frogjump.wasm") - std::chrono::hours(1));
    auto older = files.Answer(request);
    EXPECT_EQ(Body(older), std::string("\0asm", 4));
}

TEST_F(StaticFilesTest, ServesReadsUnderPlayOnly) {
    StaticFiles files(Root(), "v1");
    EXPECT_TRUE(files.Serves(Get("/play")));
    EXPECT_TRUE(files.Serves(Get("/play/frogjump.js")));
    EXPECT_TRUE(files.Serves(Get("/play/", http::verb::head)));
    EXPECT_FALSE(files.Serves(Get("/play/", http::verb::post)));
    // Shares the first letters with /play but is not below it, so comparing the prefix alone would
    // be wrong.
    EXPECT_FALSE(files.Serves(Get("/playground")));
    EXPECT_FALSE(files.Serves(Get("/v1/health")));
}

TEST_F(StaticFilesTest, AFolderWithoutTheGameIsRefused) {
    std::filesystem::remove(Root() / "index.html");
    // The missing index is reported on construction, before any request is answered.
    EXPECT_THROW(StaticFiles(Root(), "v1"), std::runtime_error);
}

}  // namespace
}  // namespace frogjump::server
