/*
 * Checks that answers to reads can be kept and sent again without a client noticing. The first
 * tests call the classes directly: how request fields are read, at which generation a kept answer
 * may be found, and how a body is encoded. The later ones run against a server process and repeat
 * the same read, so that a kept answer can serve it, then check that writes, entity tags, gzip and
 * the read limit still behave as for a fresh read.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "server/ServerLimits.h"
#include "server/http/KeptAnswers.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/support/RawHttp.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

// Window bits of 15 + 16 make zlib expect a gzip header and trailer, so a bare deflate stream
// fails here. The whole text must come out of a single inflate call: one longer than the 1 MiB
// buffer would not reach Z_STREAM_END.
std::string Inflated(const std::string& gzipped) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string text(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
    stream.avail_in = static_cast<uInt>(gzipped.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused zero bytes of the buffer, without which no comparison with the original
    // text could hold.
    text.resize(stream.total_out);
    inflateEnd(&stream);
    return text;
}

TEST(KeptAnswersTest, ContentCodingsAndEntityTagsAreReadAsClientsWriteThem) {
    struct Case {
        const char* field;
        bool gzip;
    };
    // An entry for gzip itself outranks the wildcard: "gzip;q=0, *" refuses it, while "br,
    // *;q=0.1" allows it because the star covers codings not named. Names match in any case but
    // only whole, so "x-gzipped" does not count.
    for (const Case& c : std::vector<Case>{{"gzip", true},
                                           {"deflate, gzip;q=0.5", true},
                                           {"GZIP", true},
                                           {"*", true},
                                           {"gzip;q=0", false},
                                           {"gzip;q=0, *", false},
                                           {"br, *;q=0.1", true},
                                           {"deflate, br", false},
                                           {"", false},
                                           {"x-gzipped", false}}) {
        EXPECT_EQ(AcceptsGzip(c.field), c.gzip) << c.field;
    }
    struct Tags {
        const char* field;
        bool names;
    };
    // The quotes belong to the tag, so a bare abc names nothing, and "abcd" shows that a shared
    // beginning is not enough. A W/ prefix is ignored in the comparison.
    for (const Tags& c : std::vector<Tags>{{"\"abc\"", true},
                                           {"\"x\", W/\"abc\"", true},
                                           {"*", true},
                                           {"\"abcd\"", false},
                                           {"abc", false},
                                           {"", false}}) {
        EXPECT_EQ(NamesEntityTag(c.field, "\"abc\""), c.names) << c.field;
    }
}

TEST(KeptAnswersTest, AnAnswerStandsOnlyAtTheGenerationItWasReadAt) {
    KeptAnswers kept;
    auto first = KeptAnswer::Encode("1", false, 0);
    kept.Keep("/v1/db/totalSeconds", false, 7, first);
    // Compares pointers, so the very object that was kept must come back, not an equal copy.
    EXPECT_EQ(kept.Find("/v1/db/totalSeconds", false, 7), first);
    EXPECT_EQ(kept.Find("/v1/db/totalSeconds", false, 8), nullptr);
    EXPECT_EQ(kept.Find("/v1/db/totalSeconds", true, 7), nullptr);  // another coding
    EXPECT_EQ(kept.Find("/v1/db/version", false, 7), nullptr);

    // A read that started before a later one kept its answer leaves the later answer be.
    auto later = KeptAnswer::Encode("2", false, 0);
    kept.Keep("/v1/db/totalSeconds", false, 9, later);
    kept.Keep("/v1/db/totalSeconds", false, 8, KeptAnswer::Encode("1", false, 0));
    EXPECT_EQ(kept.Find("/v1/db/totalSeconds", false, 9), later);
}

TEST(KeptAnswersTest, ALargeBodyGoesOutGzippedWhenAskedAndASmallOneAsItIs) {
    // 4002 bytes of almost one repeated digit, which gzip shrinks well.
    std::string large = "[" + std::string(4000, '7') + "]";
    auto packed = KeptAnswer::Encode(large, true, 0);
    const EncodedAnswer& answer = packed->encoded;
    EXPECT_NE(answer.head.find("Content-Encoding: gzip\r\n"), std::string::npos);
    // The length must count the gzipped bytes that are sent, not the 4002 of the text.
    EXPECT_NE(answer.head.find(fmt::format("Content-Length: {}\r\n", answer.body.size())),
              std::string::npos);
    EXPECT_LT(answer.body.size(), large.size());
    EXPECT_EQ(Inflated(answer.body), large);
    // The coded answer is another entity from the plain one.
    EXPECT_NE(packed->etag, KeptAnswer::Encode(large, false, 0)->etag);

    // Gzip is allowed here too, but two bytes stay plain, and the head must then name no coding.
    auto small = KeptAnswer::Encode("42", true, 0);
    EXPECT_EQ(small->encoded.head.find("Content-Encoding"), std::string::npos);
    EXPECT_EQ(small->encoded.body, "42");
}

class KeptReadTest : public ServerFixture {
  protected:
    // Each line in fields must end in its own CRLF, since the format adds only the empty line that
    // ends the request.
    RawAnswer Get(const std::string& target, const std::string& fields = "") {
        return SendRaw(_server->Port(),
                       fmt::format("GET /v1/db{} HTTP/1.1\r\nHost: x\r\n{}\r\n", target, fields));
    }
};

// Each write is answered before the next read goes out on another connection: no read may
// see the value from before the write, kept or not.
TEST_F(KeptReadTest, AReadAfterAnAnsweredWriteSeesTheWrite) {
    TestPlayer ann = SignUp(*_client, "Ann");
    HttpClient reader(_server->Port());
    // Ann is the only player, so the ranking has one row. The balance differs in each round, so an
    // answer left from the round before would show i - 1.
    for (int i = 1; i <= 200; ++i) {
        ASSERT_EQ(
            _client->Call("updateBalance", {{"value", i}, {"testUid", ann.uid}}, ann.sessionToken)
                .status,
            200u);
        Json ranking = reader.Get("/v1/db/users?orderBy=balance&limitToLast=50").body;
        ASSERT_EQ(ranking.size(), 1u);
        ASSERT_EQ(ranking[0]["value"]["balance"], i) << "read " << i;
        ASSERT_EQ(reader.Get("/v1/db/users/" + ann.uid + "/balance").body, i);
    }
}

TEST_F(KeptReadTest, AClientHoldingTheAnswerIsToldItIsUnchangedUntilItChanges) {
    RawAnswer first = Get("/version");
    ASSERT_EQ(first.status, 200u);
    std::string etag = first.fields["ETag"];
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(Get("/version").fields["ETag"], etag);  // the same answer, kept

    // A 304 has no body but repeats the tag, which the client's copy still carries.
    RawAnswer unchanged = Get("/version", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(unchanged.status, 304u);
    EXPECT_EQ(unchanged.body, "");
    EXPECT_EQ(unchanged.fields["ETag"], etag);
    EXPECT_EQ(Get("/version", "If-None-Match: \"other\"\r\n").status, 200u);

    // Another process (an operator's command) changes the version: the kept answer goes.
    std::string admin = ServerProcess::Binary() + " admin --data " + _data.Path().string();
    ASSERT_EQ(std::system((admin + " set-version 260101001 >/dev/null").c_str()), 0);
    // Sends the old tag again: a kept answer that outlived the change would give 304 here instead
    // of the new body.
    RawAnswer changed = Get("/version", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(changed.status, 200u);
    EXPECT_EQ(changed.body, "\"260101001\"");
    EXPECT_NE(changed.fields["ETag"], etag);
}

TEST_F(KeptReadTest, ARankingGoesOutGzippedToAClientThatTakesIt) {
    // Thirty rows make a body worth gzipping, and the limit of 50 leaves none of them out.
    for (int i = 0; i < 30; ++i) {
        TestPlayer player = SignUp(*_client, fmt::format("Player {}", i));
        _client->Call("updateBalance", {{"value", i + 1}, {"testUid", player.uid}},
                      player.sessionToken);
    }
    const std::string ranking = "/users?orderBy=balance&limitToLast=50";
    // Reading the plain form first means an answer without gzip may already be kept for this path
    // when the gzipped one is asked for.
    RawAnswer plain = Get(ranking);
    ASSERT_EQ(plain.status, 200u);
    EXPECT_EQ(plain.fields.count("Content-Encoding"), 0u);
    for (int twice = 0; twice < 2; ++twice) {  // read, then kept
        RawAnswer packed = Get(ranking, "Accept-Encoding: gzip\r\n");
        ASSERT_EQ(packed.status, 200u);
        EXPECT_EQ(packed.fields["Content-Encoding"], "gzip");
        // Tells caches between client and server that the answer depends on the Accept-Encoding
        // field.
        EXPECT_EQ(packed.fields["Vary"], "Accept-Encoding");
        EXPECT_LT(packed.body.size(), plain.body.size());
        EXPECT_EQ(Inflated(packed.body), plain.body);
    }
}

// Reads kept or not take the same share of their address's limit: a burst of reads of fifty
// rows each is held back as one of fresh reads would be.
class KeptReadLimitTest : public ::testing::Test {
  protected:
    TempDir _data;
    // Declared after _data, whose path it needs, and so destroyed before that directory. The burst
    // is 60 tokens, refilled at one a second.
    ServerProcess _server{_data.Path(), {"--reads-per-minute", "60", "--read-burst", "60"}};
};

TEST_F(KeptReadLimitTest, AKeptAnswerCostsItsRowsAsTheReadDid) {
    HttpClient client(_server.Port());
    for (int i = 0; i < 50; ++i) {
        TestPlayer player = SignUp(client, fmt::format("P{}", i));
        client.Call("updateBalance", {{"value", 1}, {"testUid", player.uid}}, player.sessionToken);
    }
    const std::string ranking = "/v1/db/users?orderBy=balance&limitToLast=50";
    ASSERT_EQ(client.Get(ranking).body.size(), 50u);
    // Starts at 1 for the read just checked. At two tokens a read, 60 tokens last for about 30
    // reads; the bound of 40 leaves room for refill, yet stays below the 60 that one token a read
    // would allow. The cap of 100 ends the loop if no read is refused.
    unsigned served = 1;
    unsigned status = 200;
    while (status == 200 && served < 100) {
        status = client.Get(ranking).status;
        served += status == 200;
    }
    EXPECT_EQ(status, 429u);
    // Two tokens a read: about half the burst, not all of it.
    EXPECT_LT(served, 40u);
}

}  // namespace
}  // namespace frogjump::server::testing
