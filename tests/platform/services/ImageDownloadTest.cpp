#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/services/ImageDownload.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/hosted/BackendClients.h"

namespace frogjump::platform::testing {
namespace {

// A loopback HTTP server that answers one request with `body`.
class OneShotServer {
  public:
    explicit OneShotServer(std::string body) : _body(std::move(body)) {
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(_listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(_listener, 1);
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    ~OneShotServer() {
        shutdown(_listener, SHUT_RDWR);
        _thread.join();
        close(_listener);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/a.bmp"; }

  private:
    void Serve() {
        int connection = accept(_listener, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        std::string request;
        char buffer[4096];
        ssize_t got = 0;
        while (request.find("\r\n\r\n") == std::string::npos &&
               (got = read(connection, buffer, sizeof buffer)) > 0) {
            request.append(buffer, got);
        }
        std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(_body.size()) +
                             "\r\nConnection: close\r\n\r\n" + _body;
        for (std::size_t sent = 0; sent < answer.size();) {
            ssize_t wrote = write(connection, answer.data() + sent, answer.size() - sent);
            if (wrote <= 0) {
                break;
            }
            sent += wrote;
        }
        close(connection);
    }

    std::string _body;
    int _listener = -1;
    std::uint16_t _port = 0;
    std::thread _thread;
};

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

class ImageDownloadTest : public RuntimeFixture {
  protected:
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
    OneShotServer server(Bitmap(3, 2, true));
    auto result = Download(server.Url());
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Texture2D>>(result))
        << std::get<std::string>(result);
    EXPECT_EQ(std::get<0>(result)->Width(), 3);
    EXPECT_EQ(std::get<0>(result)->Height(), 2);
}

TEST_F(ImageDownloadTest, ImageLargerThan1024IsRefusedFromItsHeader) {
    OneShotServer server(Bitmap(8192, 8192, false));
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

}  // namespace
}  // namespace frogjump::platform::testing
