/*
 * Checks that Texture2D and Sprite keep the values they are given and throw std::invalid_argument
 * for sizes, pixel counts or rectangles that do not fit. The sprite tests take a zero-filled
 * texture of the wanted size from the Texture() helper.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/Sprite.h"

namespace frogjump::platform {
namespace {

// A pixel takes four bytes, so a 64 x 32 texture gets 8192 of them.
std::shared_ptr<const Texture2D> Texture(int width, int height) {
    return std::make_shared<Texture2D>(
        width, height, std::vector<std::uint8_t>(static_cast<size_t>(width * height * 4), 0));
}

TEST(Texture2D, KeepsSizeAndPixels) {
    std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8};
    Texture2D texture(2, 1, pixels);
    EXPECT_EQ(texture.Width(), 2);
    EXPECT_EQ(texture.Height(), 1);
    EXPECT_EQ(texture.Pixels(), pixels);
}

TEST(Texture2D, RejectsSizesAndPixelCountsThatDoNotMatch) {
    struct Case {
        int width;
        int height;
        size_t bytes;
    };
    // For a side of 0 the byte count 0 does match, so only the check on the side can refuse it. A
    // 2 x 2 texture needs 16 bytes, and 15 and 17 sit on either side of that.
    const Case cases[] = {
        {0, 4, 0}, {4, -1, 0}, {Texture2D::MAX_SIDE + 1, 1, 0}, {2, 2, 15}, {2, 2, 17}};
    for (const Case& c : cases) {
        EXPECT_THROW(Texture2D(c.width, c.height, std::vector<std::uint8_t>(c.bytes)),
                     std::invalid_argument)
            << c.width << "x" << c.height << " with " << c.bytes << " bytes";
    }
}

TEST(Sprite, WholeDownloadedTextureWithLowerLeftPivot) {
    auto texture = Texture(64, 32);
    auto sprite = Sprite::Create(texture, {0, 0, 64, 32}, {0, 0});
    EXPECT_EQ(sprite->Texture(), texture);
    EXPECT_EQ(sprite->TextureRect(), (Rect{0, 0, 64, 32}));
    EXPECT_EQ(sprite->Pivot(), (Vector2{0, 0}));
}

TEST(Sprite, RejectsMissingTextureAndRectanglesOutsideIt) {
    auto texture = Texture(64, 32);
    EXPECT_THROW(Sprite::Create(nullptr, {0, 0, 1, 1}, {0, 0}), std::invalid_argument);
    // The second rectangle has the texture's own size but starts at y = 1 and so ends at 33, one
    // past the height. The last one lies inside but has no width.
    const Rect outside[] = {{0, 0, 65, 32}, {0, 1, 64, 32}, {-1, 0, 10, 10}, {0, 0, 0, 10}};
    for (const Rect& rect : outside) {
        EXPECT_THROW(Sprite::Create(texture, rect, {0.5f, 0.5f}), std::invalid_argument)
            << rect.x << "," << rect.y << "," << rect.width << "," << rect.height;
    }
}

}  // namespace
}  // namespace frogjump::platform
