/*
 * Runs DownloadImage against a local one-shot server and checks the decoded size or the failure
 * message. Bitmap builds the reply, and Download steps the driver until the task completes, then
 * turns its result or exception into a variant that the tests can inspect.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/services/ImageDownload.h"
#include "tests/fixtures/OneShotHttpServer.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/hosted/BackendClients.h"

namespace frogjump::platform::testing {
namespace {

using frogjump::testing::OneShotHttpServer;

// Lowest byte first: 8192, which is 0x2000, is stored as 00 20 00 00. The string must already
// reach at least four bytes past the offset.
void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 24-bit BMP of the given size; its pixels are left out when `withPixels` is false, since
// only the header says how large it is.
std::string Bitmap(std::uint32_t width, std::uint32_t height, bool withPixels) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12.
    std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The size counts the pixels even when they are left out, so the header stays consistent with
    // the dimensions it declares.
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
        // The task needs frames to progress, so the driver is stepped here rather than blocking on
        // the result.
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
    // Sends 54 bytes for an image that would need about 200 MB, so the dimensions in the message
    // can come from the header alone.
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

}  // namespace
}  // namespace frogjump::platform::testing
