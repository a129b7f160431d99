/*
 * Checks over real HTTPS connections how the HTTP client judges a server certificate, and that a
 * certificate it cannot verify is told apart from other transport failures. The suite starts its
 * server process once and both tests connect to it. One test sends single requests through a
 * CurlWorker and looks at the raw response; the other takes the longer path through HttpBackend,
 * the default App and the start-up check, where the same condition surfaces as a status and a log
 * line.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <future>

#include "platform/hosted/DependencyCheck.h"
#include "platform/hosted/http/CurlWorker.h"
#include "platform/hosted/http/HttpBackend.h"
#include "tests/platform/hosted/BackendClients.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"
#include "tests/server/support/TestCertificate.h"

namespace frogjump::platform::testing {
namespace {

using server::testing::ServerProcess;
using server::testing::TempDir;
using server::testing::TestCertificate;

// One HTTPS server with a self-signed certificate, shared by the cases.
class CurlWorkerTlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        _certificate = new TestCertificate();
        _data = new TempDir();
        // Comes last because the server is started with the folder's path and the arguments the
        // certificate supplies.
        _server = new ServerProcess(_data->Path(), _certificate->ServerArguments());
    }
    static void TearDownTestSuite() {
        // Reverse order of the set-up: the server was started on the other two, so it has to go
        // before them.
        delete _server;
        delete _data;
        delete _certificate;
    }

    // Runs one request to its end without a HeadlessDriver: the caller blocks on the future and
    // steps no frames, so `onDone` has to be called from another thread. The time limit of 10 s
    // ends the wait when the server stays silent.
    static HttpResponse Get(const std::string& url, const std::string& caFile) {
        CurlWorker worker(caFile);
        std::promise<HttpResponse> answered;
        CurlWorker::Transfer transfer;
        transfer.request.url = url;
        transfer.request.timeout = std::chrono::seconds(10);
        transfer.onDone = [&](HttpResponse response) { answered.set_value(std::move(response)); };
        worker.Start(std::move(transfer));
        return answered.get_future().get();
    }
    static std::string HealthUrl(const std::string& host) {
        return fmt::format("https://{}:{}/v1/health", host, _server->Port());
    }

    static TestCertificate* _certificate;
    static TempDir* _data;
    static ServerProcess* _server;
};

TestCertificate* CurlWorkerTlsTest::_certificate = nullptr;
TempDir* CurlWorkerTlsTest::_data = nullptr;
ServerProcess* CurlWorkerTlsTest::_server = nullptr;

TEST_F(CurlWorkerTlsTest, AServerIsTrustedOnlyWhenAnAuthorityVouchesForItsCertificateAndName) {
    TestCertificate stranger;
    struct Case {
        const char* what;
        std::string host;
        std::string caFile;
        bool trusted;
    };
    // The first two rows differ only in the host, so both names have to match the certificate; the
    // last two keep the host and change only which authorities are accepted.
    const Case cases[] = {
        {"its own certificate as the CA file", "127.0.0.1", _certificate->CertificateFile(), true},
        {"the name in the certificate", "localhost", _certificate->CertificateFile(), true},
        {"the system's authorities", "127.0.0.1", "", false},
        {"another certificate as the CA file", "127.0.0.1", stranger.CertificateFile(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpResponse response = Get(HealthUrl(c.host), c.caFile);
        if (c.trusted) {
            EXPECT_EQ(response.status, 200) << response.transportError;
            EXPECT_EQ(response.body, R"({"status":"available"})");
        } else {
            // Status 0 means no HTTP answer was received at all: the exchange ended before one,
            // and the reason is in `transportError`.
            EXPECT_EQ(response.status, 0);
            EXPECT_NE(response.transportError.find("certificate"), std::string::npos)
                << response.transportError;
        }
        EXPECT_EQ(response.untrusted, !c.trusted);
    }
    // Port 1 fails without any certificate being seen, so the flag must not be raised for just any
    // transport error.
    EXPECT_FALSE(Get("https://127.0.0.1:1/v1/health", "").untrusted)
        << "nobody listening is no trust failure";
}

// The start-up check tells a certificate it cannot verify apart from a server that is down, at
// once, and logs what was wrong with the certificate.
TEST_F(CurlWorkerTlsTest, TheDependencyCheckReportsAnUntrustedCertificate) {
    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
    // The check takes no App argument and works on the default instance. The options carry only
    // the URL, so the client is not told to accept the test's certificate.
    App::SetDefaultInstance(App(std::make_shared<HttpBackend>(
        HttpBackendOptions{fmt::format("https://127.0.0.1:{}", _server->Port())})));
    // Turns the callback into a task, so that Await can step frames until the status arrives.
    Completion<DependencyStatus> status;
    DependencyCheck::CheckAndFixDependenciesAsync(
        [status](DependencyStatus found) { status.SetResult(found); });

    EXPECT_EQ(Await(driver, status.GetTask()), DependencyStatus::Untrusted);
    std::vector<std::string> errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("is not trusted: SSL certificate problem"), std::string::npos)
        << errors[0];
    // The default instance is static and would otherwise still be there for the next test.
    App::ClearDefaultInstance();
}

}  // namespace
}  // namespace frogjump::platform::testing
