#include <curl/curl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/server/support/BinaryRun.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"
#include "tests/server/support/TestCertificate.h"

namespace frogjump::server::testing {
namespace {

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
        curl_easy_setopt(curl.get(), CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_0 | maxTls);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
    }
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
    struct Case {
        std::string tlsArguments;
        int status;
        std::string why;
    };
    const Case cases[] = {
        {"--tls-cert " + cert, 2, "HTTPS needs both --tls-cert and --tls-key"},
        {"--tls-key " + key, 2, "HTTPS needs both --tls-cert and --tls-key"},
        {"--tls-cert /nonexistent.pem --tls-key " + key, 1,
         "the TLS certificate /nonexistent.pem cannot be used"},
        {"--tls-cert " + cert + " --tls-key " + cert, 1, "the TLS key " + cert + " cannot be used"},
        {"--tls-cert " + cert + " --tls-key " + other.KeyFile().string(), 1,
         "the TLS key " + other.KeyFile().string() + " cannot be used: key values mismatch"},
    };
    for (const Case& c : cases) {
        BinaryRun run = RunServerBinary(
            fmt::format("--listen 127.0.0.1:0 --data {} {}", data.Path().string(), c.tlsArguments),
            "2>&1 >/dev/null");
        EXPECT_EQ(run.status, c.status) << c.tlsArguments;
        EXPECT_NE(run.output.find(c.why), std::string::npos) << c.tlsArguments << run.output;
    }
}

}  // namespace
}  // namespace frogjump::server::testing
