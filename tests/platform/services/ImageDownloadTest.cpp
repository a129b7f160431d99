#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/services/ImageDownload.h"
#include "tests/fixtures/OneShotHttpServer.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/hosted/BackendClients.h"

namespace frogjump::platform::testing {
namespace {

using frogjump::testing::OneShotHttpServer;

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 24-bit BMP of the given size; its pixels are left out when `withPixels` is false, since
// only the header says how large it is.
std::string Bitmap(std::uint32_t width, std::uint32_t height, bool withPixels) {
    std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(54 + rowBytes * height));
    PutLittleEndian(bytes, 10, 54);
    PutLittleEndian(bytes, 14, 40);
    PutLittleEndian(bytes, 18, width);
    PutLittleEndian(bytes, 22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    if (withPixels) {
        bytes.append(rowBytes * height, '\x7f');
    }
    return bytes;
}

// A loopback HTTP server that answers every request with what `answer` gives for its number
// (from 1), and counts the requests and the bytes the network took from it.
class CountingHttpServer {
  public:
    explicit CountingHttpServer(std::function<std::string(int)> answer)
        : _answer(std::move(answer)) {
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(_listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(_listener, 8);
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    ~CountingHttpServer() {
        shutdown(_listener, SHUT_RDWR);
        _thread.join();
        close(_listener);
    }

    std::string Url(const std::string& host = "127.0.0.1") const {
        return fmt::format("http://{}:{}/image", host, _port);
    }
    int Requests() const { return _requests.load(); }
    std::size_t BytesSent() const { return _sent.load(); }

  private:
    void Serve() {
        for (int connection; (connection = accept(_listener, nullptr, nullptr)) >= 0;) {
            // A small send buffer, so that what was sent is close to what the client read.
            int buffer = 64 * 1024;
            setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
            ReadRequestHead(connection);
            std::string answer = _answer(++_requests);
            for (std::size_t at = 0; at < answer.size();) {
                ssize_t wrote =
                    send(connection, answer.data() + at,
                         std::min<std::size_t>(answer.size() - at, 16 * 1024), MSG_NOSIGNAL);
                if (wrote <= 0) {
                    break;  // the client hung up
                }
                at += wrote;
                _sent += wrote;
            }
            close(connection);
        }
    }
    static void ReadRequestHead(int connection) {
        std::string request;
        char piece[4096];
        ssize_t got = 0;
        while (request.find("\r\n\r\n") == std::string::npos &&
               (got = read(connection, piece, sizeof piece)) > 0) {
            request.append(piece, got);
        }
    }

    std::function<std::string(int)> _answer;
    int _listener = -1;
    std::uint16_t _port = 0;
    std::atomic<int> _requests{0};
    std::atomic<std::size_t> _sent{0};
    std::thread _thread;
};

std::string Answer(const std::string& head, const std::string& body = {}) {
    return "HTTP/1.1 " + head + "\r\nConnection: close\r\n\r\n" + body;
}

class ImageDownloadTest : public RuntimeFixture {
  protected:
    // The tests' image servers are on loopback.
    ImageDownloadTest() { AllowLoopbackImageDownloads(true); }
    ~ImageDownloadTest() override { AllowLoopbackImageDownloads(false); }

    // The downloaded texture, or the failure's message.
    std::variant<std::shared_ptr<const Texture2D>, std::string> Download(std::string url) {
        Task<std::shared_ptr<const Texture2D>> task = DownloadImage(std::move(url));
        EXPECT_TRUE(StepUntil(driver, [&] { return task.IsCompleted(); }));
        try {
            return task.Result();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    }
};

TEST_F(ImageDownloadTest, SmallImageIsDecoded) {
    OneShotHttpServer server(Bitmap(3, 2, true));
    auto result = Download(server.Url());
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Texture2D>>(result))
        << std::get<std::string>(result);
    EXPECT_EQ(std::get<0>(result)->Width(), 3);
    EXPECT_EQ(std::get<0>(result)->Height(), 2);
}

TEST_F(ImageDownloadTest, ImageLargerThan1024IsRefusedFromItsHeader) {
    OneShotHttpServer server(Bitmap(8192, 8192, false));
    auto result = Download(server.Url());
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find("8192x8192, larger than 1024x1024"),
              std::string::npos)
        << std::get<std::string>(result);
}

TEST_F(ImageDownloadTest, AddressesOtherThanHttpAreRefused) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "gopher://x/"}) {
        auto result = Download(url);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << url;
        EXPECT_NE(std::get<std::string>(result).find("cannot download"), std::string::npos)
            << std::get<std::string>(result);
    }
}

// A huge avatar stops while it arrives, whether or not its size was announced, long before the
// server has sent it all.
TEST_F(ImageDownloadTest, AnImageOver2MiBStopsWhileItArrives) {
    std::string padded = "\x89PNG\r\n\x1a\n" + std::string(16 * 1024 * 1024, '\0');
    for (bool announced : {true, false}) {
        std::string head = announced ? fmt::format("200 OK\r\nContent-Length: {}", padded.size())
                                     : std::string("200 OK");
        CountingHttpServer server([&](int) { return Answer(head, padded); });
        auto result = Download(server.Url());
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << announced;
        EXPECT_NE(std::get<std::string>(result).find("larger than 2097152 bytes"),
                  std::string::npos)
            << std::get<std::string>(result);
        // The cap, and what the sockets' buffers took in before the client hung up.
        EXPECT_LT(server.BytesSent(), MAX_IMAGE_DOWNLOAD_BYTES + 2 * 1024 * 1024) << announced;
    }
}

TEST_F(ImageDownloadTest, ARedirectLoopStopsAfterThreeRedirects) {
    CountingHttpServer server(
        [](int) { return Answer("302 Found\r\nLocation: /image\r\nContent-Length: 0"); });
    auto result = Download(server.Url());
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(server.Requests(), 1 + 3);
}

// Whether the address comes as a number, as a name or from a redirect, nothing connects into
// this machine or its network.
TEST_F(ImageDownloadTest, InternalAddressesAreRefusedWhereverTheyComeFrom) {
    AllowLoopbackImageDownloads(false);
    CountingHttpServer server([](int) { return Answer("200 OK\r\nContent-Length: 0"); });
    for (const std::string& url : {server.Url(), server.Url("localhost"), server.Url("[::1]")}) {
        auto result = Download(url);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << url;
        EXPECT_NE(std::get<std::string>(result).find("on this machine or its network"),
                  std::string::npos)
            << std::get<std::string>(result);
    }
    EXPECT_EQ(server.Requests(), 0);

    AllowLoopbackImageDownloads(true);
    for (const char* target : {"http://10.0.0.1/a.png", "http://169.254.169.254/latest",
                               "http://192.168.0.1/a.png", "http://[fe80::1]/a.png"}) {
        CountingHttpServer redirecting([&](int) {
            return Answer(fmt::format("302 Found\r\nLocation: {}\r\nContent-Length: 0", target));
        });
        auto result = Download(redirecting.Url());
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << target;
        EXPECT_NE(std::get<std::string>(result).find("on this machine or its network"),
                  std::string::npos)
            << target << ": " << std::get<std::string>(result);
    }
}

}  // namespace
}  // namespace frogjump::platform::testing
