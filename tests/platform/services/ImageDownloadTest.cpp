/*
 * Downloads images from small HTTP servers on loopback and checks what comes back: a decoded
 * texture or a failure message. Each server answers with a canned response, and the fixture's
 * Download() steps the driver until the task completes, then folds both outcomes into one variant
 * for the tests to inspect. The limits under test are image dimensions, URL scheme, bytes
 * received, redirects followed and the address connected to. The permission to reach loopback
 * lives outside the fixture, so its constructor turns it on and its destructor turns it off again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/services/ImageDownload.h"
#include "tests/fixtures/LoopbackHttpServer.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/hosted/BackendClients.h"

namespace frogjump::platform::testing {
namespace {

using frogjump::testing::LoopbackHttpServer;

// Writes four bytes in place, lowest first, so `bytes` must already reach at + 4. The value 54 at
// offset 10 becomes 54, 0, 0, 0.
void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 24-bit BMP of the given size; its pixels are left out when `withPixels` is false, since
// only the header says how large it is.
std::string Bitmap(std::uint32_t width, std::uint32_t height, bool withPixels) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes (9 +
    // 3) / 4 * 4 = 12.
    std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The announced file size counts the pixels even when they are left out. For 3x2 it is 54 + 12
    // * 2 = 78.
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
    // The tests' image servers are on loopback.
    ImageDownloadTest() { AllowLoopbackImageDownloads(true); }
    // Resetting here rather than at the end of a test also covers a test that a failed ASSERT
    // leaves early.
    ~ImageDownloadTest() override { AllowLoopbackImageDownloads(false); }

    // The downloaded texture, or the failure's message.
    std::variant<std::shared_ptr<const Texture2D>, std::string> Download(std::string url) {
        Task<std::shared_ptr<const Texture2D>> task = DownloadImage(std::move(url));
        EXPECT_TRUE(StepUntil(driver, [&] { return task.IsCompleted(); }));
        try {
            // Result() rethrows the task's failure, which the handler turns into the variant's
            // other alternative.
            return task.Result();
        } catch (const std::exception& error) {
            // Copied into a string, since the text behind what() may not outlive the exception.
            return std::string(error.what());
        }
    }
};

TEST_F(ImageDownloadTest, SmallImageIsDecoded) {
    LoopbackHttpServer server([](int) { return LoopbackHttpServer::Ok(Bitmap(3, 2, true)); });
    auto result = Download(server.Url());
    // The streamed std::get runs only when the assertion fails, when the variant does hold the
    // message; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Texture2D>>(result))
        << std::get<std::string>(result);
    EXPECT_EQ(std::get<0>(result)->Width(), 3);
    EXPECT_EQ(std::get<0>(result)->Height(), 2);
}

TEST_F(ImageDownloadTest, ImageLargerThan1024IsRefusedFromItsHeader) {
    // The body ends after the 54 header bytes, so the 8192x8192 in the message can only come from
    // the header.
    LoopbackHttpServer server(
        [](int) { return LoopbackHttpServer::Ok(Bitmap(8192, 8192, false)); });
    auto result = Download(server.Url());
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find("8192x8192, larger than 1024x1024"),
              std::string::npos)
        << std::get<std::string>(result);
}

TEST_F(ImageDownloadTest, AddressesOtherThanHttpAreRefused) {
    // The fixture allows loopback, so the ftp address has to be refused for its scheme and not for
    // its host.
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
    // A PNG signature followed by 16 MiB of zeros, 16777224 bytes in all, eight times the cap
    // named in the message.
    std::string padded = "\x89PNG\r\n\x1a\n" + std::string(16 * 1024 * 1024, '\0');
    for (bool announced : {true, false}) {
        // Without a Content-Length the client has to count what arrives; with one it could also go
        // by the announced size.
        std::string head = announced ? fmt::format("200 OK\r\nContent-Length: {}", padded.size())
                                     : std::string("200 OK");
        // The handler refers to `head` and `padded`, which are declared before the server and so
        // outlive it. A new server for each case keeps the byte counts apart.
        LoopbackHttpServer server([&](int) { return LoopbackHttpServer::Answer(head, padded); });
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
    LoopbackHttpServer server([](int) {
        // The Location leads back to the same server, so each redirect that is followed shows up
        // as one more request.
        return LoopbackHttpServer::Answer("302 Found\r\nLocation: /image\r\nContent-Length: 0");
    });
    auto result = Download(server.Url());
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    // The first request plus three followed redirects; the fourth 302 is received but not
    // followed.
    EXPECT_EQ(server.Requests(), 1 + 3);
}

// Whether the address comes as a number, as a name or from a redirect, nothing connects into
// this machine or its network.
TEST_F(ImageDownloadTest, InternalAddressesAreRefusedWhereverTheyComeFrom) {
    // Undoes the fixture's permission, so that the test's own server counts as an internal
    // address.
    AllowLoopbackImageDownloads(false);
    LoopbackHttpServer server(
        [](int) { return LoopbackHttpServer::Answer("200 OK\r\nContent-Length: 0"); });
    for (const std::string& url : {server.Url(), server.Url("localhost"), server.Url("[::1]")}) {
        auto result = Download(url);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << url;
        EXPECT_NE(std::get<std::string>(result).find("on this machine or its network"),
                  std::string::npos)
            << std::get<std::string>(result);
    }
    // The refusal has to come before any request is sent, not after an answer.
    EXPECT_EQ(server.Requests(), 0);

    // The first hop must get through to the loopback server, so that what is refused is the
    // redirect's target.
    AllowLoopbackImageDownloads(true);
    for (const char* target : {"http://10.0.0.1/a.png", "http://169.254.169.254/latest",
                               "http://192.168.0.1/a.png", "http://[fe80::1]/a.png"}) {
        LoopbackHttpServer redirecting([&](int) {
            return LoopbackHttpServer::Answer(
                fmt::format("302 Found\r\nLocation: {}\r\nContent-Length: 0", target));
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
