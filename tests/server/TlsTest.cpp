/*
 * Runs the server over HTTPS and checks its TLS behaviour from outside, with libcurl as the client
 * and the server's exit status and log as further evidence. One group of tests covers which
 * protocol versions are served and which certificate arguments stop the start; another watches a
 * value over a streamed answer while a second request changes it. The last group swaps the
 * certificate files under a running server and sends SIGHUP. Test certificates double as the
 * client's trust anchor, so a completed handshake also tells which certificate the server showed.
 * Install has to finish before Reload sends the signal, and a handshake says something about the
 * new state only once Reload has seen the log line.
 */
#include <curl/curl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/Json.h"
#include "tests/server/support/BinaryRun.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"
#include "tests/server/support/TestCertificate.h"

namespace frogjump::server::testing {
namespace {

// The two fields fail separately: `code` is libcurl's verdict on the transfer, while `status`
// stays 0 unless an HTTP response arrived.
struct CurlResult {
    CURLcode code;
    long status;
};

// One GET with libcurl, trusting `caFile`. With `maxTls` it speaks TLS no newer than that, and
// offers every older version too (its own library refuses them by default), so that only the
// server can say no.
CurlResult Get(const std::string& url, const std::string& caFile, long maxTls = 0) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    if (maxTls != 0) {
        // The option packs two versions into one long: the lowest allowed in the low bits and the
        // highest in the upper ones, hence the OR. With CURL_SSLVERSION_MAX_TLSv1_1 the client
        // offers 1.0 to 1.1.
        curl_easy_setopt(curl.get(), CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_0 | maxTls);
        // An OpenSSL cipher string. At higher security levels OpenSSL 3 will not negotiate TLS 1.0
        // or 1.1, and the TLS 1.1 case would then fail inside the client and prove nothing about
        // the server.
        curl_easy_setopt(curl.get(), CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
    }
    // Discards the body, which libcurl would otherwise print to stdout. The returned size has to
    // equal what was given, or the transfer fails with a write error. The unary plus turns the
    // lambda into a plain function pointer, which a variadic call such as curl_easy_setopt needs.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    CurlResult result{curl_easy_perform(curl.get()), 0};
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

TEST(TlsTest, HttpsNeedsTls12AndIsTheOnlyLanguageOfItsPort) {
    TestCertificate certificate;
    TempDir data;
    ServerProcess server(data.Path(), certificate.ServerArguments());
    std::string ca = certificate.CertificateFile().string();
    std::string https = fmt::format("https://127.0.0.1:{}/v1/health", server.Port());
    EXPECT_NE(server.Output().find("(HTTPS)"), std::string::npos) << server.Output();

    struct Case {
        const char* what;
        std::string url;
        long maxTls;
        bool served;
    };
    // The three HTTPS rows differ only in the highest version offered. The plain HTTP row passes
    // 0, which leaves libcurl's TLS options alone, and aims at the same port.
    const Case cases[] = {
        {"TLS 1.3", https, CURL_SSLVERSION_MAX_TLSv1_3, true},
        {"TLS 1.2", https, CURL_SSLVERSION_MAX_TLSv1_2, true},
        {"TLS 1.1", https, CURL_SSLVERSION_MAX_TLSv1_1, false},
        {"plain HTTP", fmt::format("http://127.0.0.1:{}/v1/health", server.Port()), 0, false},
    };
    for (const Case& c : cases) {
        CurlResult result = Get(c.url, ca, c.maxTls);
        if (c.served) {
            EXPECT_EQ(result.code, CURLE_OK) << c.what << ": " << curl_easy_strerror(result.code);
            EXPECT_EQ(result.status, 200) << c.what;
        } else {
            // Both checks matter: an error page sent in clear text would give CURLE_OK and a
            // status such as 400, so it would fail here even though the request was not served.
            EXPECT_NE(result.code, CURLE_OK) << c.what;
            EXPECT_EQ(result.status, 0) << c.what << " gets no HTTP answer";
        }
    }
    EXPECT_EQ(Get(https, ca).status, 200) << "refused clients leave the server serving";
    EXPECT_EQ(server.Output().find("/v1/health 400"), std::string::npos) << server.Output();
}

TEST(TlsTest, AServerWithoutAUsableCertificateAndKeySaysWhichAndDoesNotStart) {
    TestCertificate certificate;
    TestCertificate other;
    TempDir data;
    std::string cert = certificate.CertificateFile().string();
    std::string key = certificate.KeyFile().string();
    // `status` is the expected exit status: 2 when one of the two options is given without the
    // other, 1 when both are given but a file cannot be used.
    struct Case {
        std::string tlsArguments;
        int status;
        std::string why;
    };
    // The last two rows use readable PEM files: first the certificate in the key's place, then a
    // real key that belongs to another certificate, which only comparing the pair can detect.
    const Case cases[] = {
        {"--tls-cert " + cert, 2, "--tls-cert requires --tls-key"},
        {"--tls-key " + key, 2, "--tls-key requires --tls-cert"},
        {"--tls-cert /nonexistent.pem --tls-key " + key, 1,
         "the TLS certificate /nonexistent.pem cannot be used"},
        {"--tls-cert " + cert + " --tls-key " + cert, 1, "the TLS key " + cert + " cannot be used"},
        {"--tls-cert " + cert + " --tls-key " + other.KeyFile().string(), 1,
         "the TLS key " + other.KeyFile().string() + " cannot be used: key values mismatch"},
    };
    for (const Case& c : cases) {
        // Port 0 lets the system pick a free port. The order of the redirections counts: stderr is
        // first pointed at the captured stdout and only then is stdout dropped, so `output` holds
        // stderr alone. The other way round, both would be lost.
        BinaryRun run = RunServerBinary(
            fmt::format("--listen 127.0.0.1:0 --data {} {}", data.Path().string(), c.tlsArguments),
            "2>&1 >/dev/null");
        EXPECT_EQ(run.status, c.status) << c.tlsArguments;
        EXPECT_NE(run.output.find(c.why), std::string::npos) << c.tlsArguments << run.output;
    }
}

// The HTTPS calls of a test, with libcurl trusting `caFile`.
class HttpsClient {
  public:
    HttpsClient(std::uint16_t port, std::string caFile)
        : _base(fmt::format("https://127.0.0.1:{}", port)), _caFile(std::move(caFile)) {}

    // POSTs `body`; the answer's JSON, or a runtime_error when it is not a 200.
    protocol::Json Post(const std::string& target, const protocol::Json& body,
                        const std::string& bearer = "") {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
        // CURLOPT_POSTFIELDS keeps the pointer and does not copy, so `text` has to live until
        // curl_easy_perform returns.
        std::string text = protocol::DumpJson(body);
        std::string answer;
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
            curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
        if (!bearer.empty()) {
            // Appending to a non-empty list returns the same head. The release gives up ownership
            // first; without it, reset would free the very list it is about to hold.
            headers.reset(
                curl_slist_append(headers.release(), ("Authorization: Bearer " + bearer).c_str()));
        }
        // The temporary string may die at the end of this statement, because libcurl copies string
        // options such as the URL.
        curl_easy_setopt(curl.get(), CURLOPT_URL, (_base + target).c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, _caFile.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, text.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Append);
        CURLcode code = curl_easy_perform(curl.get());
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        auto json = protocol::ParseJson(answer);
        if (code != CURLE_OK || status != 200 || !json) {
            throw std::runtime_error(
                fmt::format("POST {}: {} {} {}", target, curl_easy_strerror(code), status, answer));
        }
        return *json;
    }

    // Watches `target` until `events` put events have come or 20 s have passed; `onEvent` runs
    // after each. What came, head and events.
    std::string Watch(const std::string& target, int events, std::function<void()> onEvent) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
            curl_slist_append(nullptr, "Accept: text/event-stream"), curl_slist_free_all);
        // Lives on the stack and is handed to the callback by address, which works because
        // curl_easy_perform blocks until the transfer is over.
        Stream stream{events, std::move(onEvent), {}};
        curl_easy_setopt(curl.get(), CURLOPT_URL, (_base + target).c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, _caFile.c_str());
        // The limit covers the whole transfer, including the time spent in `onEvent`, which runs
        // inside the write callback.
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &stream);
        curl_easy_setopt(
            curl.get(), CURLOPT_WRITEFUNCTION,
            +[](char* data, size_t size, size_t count, void* to) {
                auto& stream = *static_cast<Stream*>(to);
                // Chunks need not match events: one may end in the middle of an event or complete
                // several. Counting before and after the append gives the number of new ones. With
                // 1 complete before and 3 after, `onEvent` runs twice.
                std::size_t before = Puts(stream.text);
                stream.text.append(data, size * count);
                for (std::size_t put = before; put < Puts(stream.text); ++put) {
                    stream.onEvent();
                }
                // Returning less than was given ends the transfer.
                return Puts(stream.text) >= static_cast<std::size_t>(stream.events) ? 0
                                                                                    : size * count;
            });
        // The result code is left unread, since stopping early from the callback makes libcurl
        // report a write error even when everything expected has come. Callers judge the returned
        // text instead.
        curl_easy_perform(curl.get());
        return stream.text;
    }

  private:
    struct Stream {
        int events;
        std::function<void()> onEvent;
        std::string text;
    };

    static std::size_t Append(char* data, size_t size, size_t count, void* to) {
        static_cast<std::string*>(to)->append(data, size * count);
        return size * count;
    }

    // The complete put events in `text`.
    static std::size_t Puts(const std::string& text) {
        // An event counts once a blank line follows it. In "event: put\ndata: 5\n\nevent: put\nda"
        // the first adds 1 and the second 0, so the result is 1.
        std::size_t count = 0;
        for (auto at = text.find("event: put"); at != std::string::npos;
             at = text.find("event: put", at + 1)) {
            count += text.find("\n\n", at) != std::string::npos;
        }
        return count;
    }

    std::string _base;
    std::string _caFile;
};

TEST(TlsTest, AWatchOverTlsGetsTheValueAndThenEachChange) {
    TestCertificate certificate;
    TempDir data;
    ServerProcess server(data.Path(), certificate.ServerArguments());
    HttpsClient client(server.Port(), certificate.CertificateFile().string());
    // Signing in takes three calls, each using the answer before it: the account gives a refresh
    // token, that gives an ID token, and that gives the session whose token authorises the
    // contribution.
    auto account =
        client.Post("/v1/idp/accounts",
                    {{"displayName", "Ann"}, {"photoUrl", "https://avatars.example.com/ann"}});
    auto token = client.Post("/v1/idp/token", {{"refreshToken", account.at("refreshToken")},
                                               {"audience", "frogjump-local"}});
    auto session = client.Post("/v1/auth/signInWithIdToken", {{"idToken", token.at("idToken")}});
    std::string uid = session.at("uid");
    std::string bearer = session.at("sessionToken");

    int seen = 0;
    // The contribution is posted from inside the watch, after the first event, so the watch is
    // known to be open and the second event has a change to report. Post uses a curl handle of its
    // own, as the watching one is busy. The test on `seen` keeps the second event from posting
    // again.
    std::string stream = client.Watch("/v1/db/totalSeconds", 2, [&] {
        if (++seen == 1) {
            client.Post("/v1/functions/contribute", {{"data", {{"value", 7}, {"testUid", uid}}}},
                        bearer);
        }
    });
    EXPECT_EQ(seen, 2) << stream;
    // The second value holds the first one and the contribution.
    std::vector<std::int64_t> values;
    std::istringstream lines(stream);
    for (std::string line; std::getline(lines, line);) {
        // The prefix is 6 characters long, and what follows is a JSON object whose own "data"
        // member is the total: `data: {"data":12}` yields 12.
        if (line.starts_with("data: ")) {
            auto event = protocol::ParseJson(line.substr(6));
            ASSERT_TRUE(event && (*event)["data"].is_number_integer()) << line;
            values.push_back((*event)["data"].get<std::int64_t>());
        }
    }
    ASSERT_EQ(values.size(), 2u) << stream;
    // Comparing the difference avoids assuming what total the server starts with: 0 then 7 passes,
    // and so does 5 then 12.
    EXPECT_EQ(values[1], values[0] + 7);
}

// One HTTPS connection kept alive across its GETs, trusting only `caFile`.
class KeptAliveHttps {
  public:
    // Options stay set on a handle between transfers, and so does its pool of open connections, so
    // Get only has to perform again.
    KeptAliveHttps(const std::string& url, const std::string& caFile)
        : _curl(curl_easy_init(), curl_easy_cleanup) {
        curl_easy_setopt(_curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(_curl.get(), CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(_curl.get(), CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(
            _curl.get(), CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
    }

    // The answer's status (0 when none came) and whether it came on the connection open before.
    std::pair<long, bool> Get() {
        long status = 0;
        // libcurl reports how many connections the latest transfer had to open. A first Get
        // therefore gives {200, false}, and a second that reuses the connection gives {200, true}.
        long newConnections = 0;
        if (curl_easy_perform(_curl.get()) == CURLE_OK) {
            curl_easy_getinfo(_curl.get(), CURLINFO_RESPONSE_CODE, &status);
        }
        curl_easy_getinfo(_curl.get(), CURLINFO_NUM_CONNECTS, &newConnections);
        return {status, newConnections == 0};
    }

  private:
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> _curl;
};

// A server on certificate files of its own, which a test replaces as a renewal does.
class TlsReloadTest : public ::testing::Test {
  protected:
    // The files have to be in place before the server starts with their paths, and the URL needs
    // the port of the started server.
    void SetUp() override {
        Install(_first.CertificateFile(), _first.KeyFile());
        _server = std::make_unique<ServerProcess>(
            _data.Path(), std::vector<std::string>{"--tls-cert", Certificate().string(),
                                                   "--tls-key", Key().string()});
        _url = fmt::format("https://127.0.0.1:{}/v1/health", _server->Port());
    }

    std::filesystem::path Certificate() const { return _files.Path() / "fullchain.pem"; }
    std::filesystem::path Key() const { return _files.Path() / "privkey.pem"; }

    void Install(const std::filesystem::path& certificate, const std::filesystem::path& key) {
        using std::filesystem::copy_options;
        // Without overwrite_existing, copy_file throws when the target is already there, which is
        // the case for each renewal over installed files. The paths stay the same, so the server's
        // arguments remain valid.
        std::filesystem::copy_file(certificate, Certificate(), copy_options::overwrite_existing);
        std::filesystem::copy_file(key, Key(), copy_options::overwrite_existing);
    }

    // SIGHUP, then waits for the `count`-th log line that holds `outcome`.
    void Reload(std::string_view outcome, int count = 1) {
        // An ASSERT leaves only the function it stands in, so callers wrap Reload in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well. The log keeps earlier lines, so a
        // repeated outcome needs a higher `count`, or the wait would be met by an old line.
        ASSERT_EQ(kill(_server->Pid(), SIGHUP), 0);
        ASSERT_TRUE(_server->WaitForOutput(outcome, count)) << _server->Output();
    }

    // Each call makes a fresh curl handle, hence a new connection and a full look at the
    // certificate now shown. The result is 200 if `certificate` vouches for it and 0 if the
    // handshake fails.
    long NewHandshakeTrusting(const TestCertificate& certificate) {
        return Get(_url, certificate.CertificateFile().string()).status;
    }

    // Members are destroyed in reverse order, so the ServerProcess goes before the directories and
    // certificates it was started with.
    TestCertificate _first;
    TestCertificate _second;
    TempDir _files;
    TempDir _data;
    std::unique_ptr<ServerProcess> _server;
    std::string _url;
};

constexpr std::string_view RELOADED = "reloaded the TLS certificate and key";
constexpr std::string_view RELOAD_REFUSED = "the TLS certificate and key in use stay";

TEST_F(TlsReloadTest, ASighupPutsARenewedCertificateInUseWhileOpenConnectionsGoOn) {
    // The first Get opens the connection under the first certificate; it has to happen before the
    // swap for the later check to mean anything.
    KeptAliveHttps open(_url, _first.CertificateFile().string());
    ASSERT_EQ(open.Get().first, 200);

    Install(_second.CertificateFile(), _second.KeyFile());
    ASSERT_NO_FATAL_FAILURE(Reload(RELOADED));

    EXPECT_EQ(NewHandshakeTrusting(_second), 200) << "a new handshake shows the new certificate";
    EXPECT_EQ(NewHandshakeTrusting(_first), 0) << "and never the old one";
    auto [status, sameConnection] = open.Get();
    EXPECT_EQ(status, 200) << "the connection open before the reload still answers";
    // A reconnect would have to pass a handshake trusting only the first certificate, so this
    // confirms that the old connection itself carried the answer.
    EXPECT_TRUE(sameConnection);
    EXPECT_EQ(_server->Stop(), 0) << _server->Output();
}

TEST_F(TlsReloadTest, ARenewalThatCannotBeUsedKeepsTheCertificateInUse) {
    std::string junk = (_files.Path() / "junk.pem").string();
    std::ofstream(junk) << "not a PEM file\n";
    struct Case {
        const char* what;
        std::filesystem::path certificate;
        std::filesystem::path key;
        std::string why;
    };
    // `why` names the installed path, not the source file, because Install copies the junk over
    // the path the server was given.
    const Case cases[] = {
        {"a key that is no key", _second.CertificateFile(), junk, "the TLS key " + Key().string()},
        {"the key of another certificate", _second.CertificateFile(), _first.KeyFile(),
         "key values mismatch"},
        {"a certificate that is no certificate", junk, _second.KeyFile(),
         "the TLS certificate " + Certificate().string()},
    };
    int refused = 0;
    for (const Case& c : cases) {
        Install(c.certificate, c.key);
        // The count rises with each refusal: the three cases wait for the first, second and third
        // such line, and the missing file below for the fourth.
        ASSERT_NO_FATAL_FAILURE(Reload(RELOAD_REFUSED, ++refused)) << c.what;
        EXPECT_TRUE(_server->WaitForOutput(c.why)) << c.what << _server->Output();
        EXPECT_EQ(NewHandshakeTrusting(_first), 200) << c.what;
    }
    std::filesystem::remove(Certificate());
    ASSERT_NO_FATAL_FAILURE(Reload(RELOAD_REFUSED, ++refused));
    EXPECT_EQ(NewHandshakeTrusting(_first), 200) << "a missing certificate file";

    // Install also recreates the certificate file removed above. The default count of 1 is enough,
    // as no reload in this test has succeeded before.
    Install(_second.CertificateFile(), _second.KeyFile());
    ASSERT_NO_FATAL_FAILURE(Reload(RELOADED));
    EXPECT_EQ(NewHandshakeTrusting(_second), 200) << "a good renewal after failed ones";
}

}  // namespace
}  // namespace frogjump::server::testing
