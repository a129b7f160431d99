/*
 * Covers how a player's profile is filled from a backend record and how its avatar is fetched and
 * kept. Filling it raises an event shared by all profiles, which a small listener counts. The
 * avatar tests set the address directly and step frames until the download task ends, with a
 * loopback server counting the requests that reach it.
 */
#include <gmock/gmock.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "backend/PlayerData.h"
#include "platform/services/ImageDownload.h"
#include "tests/backend/BackendFixture.h"
#include "tests/fixtures/LoopbackHttpServer.h"

namespace frogjump::backend::testing {
namespace {

using namespace platform;

struct InitListener {
    int calls = 0;
    void OnInitialized() { ++calls; }
};

class PlayerDataTest : public BackendFixture {
  protected:
    PlayerData profile;
    InitListener listener;

    PlayerDataTest() {
        // The event is static and outlives the test, so the destructor has to take this listener
        // off again before it is destroyed.
        PlayerData::OnInitialized.Add(&listener, &InitListener::OnInitialized);
        AllowLoopbackImageDownloads(true);  // the avatar's server is on loopback
    }
    ~PlayerDataTest() override {
        AllowLoopbackImageDownloads(false);
        PlayerData::OnInitialized.Remove(&listener, &InitListener::OnInitialized);
    }

    void Init(Value::Map record) {
        profile.Init("uid-1", "Frog Fan", "file:///nowhere.png", record, Auth::GetAuth(app));
    }
};

TEST_F(PlayerDataTest, InitStoresTheAmountsAndAnnouncesItOnce) {
    EXPECT_FALSE(profile.initialized());
    Init({{"balance", std::int64_t{5}}, {"contribution", std::int64_t{7}}});
    EXPECT_TRUE(profile.initialized());
    EXPECT_EQ(profile.balanceSeconds, 5);
    EXPECT_EQ(profile.contributionSeconds, 7);
    EXPECT_EQ(profile.userId, "uid-1");
    EXPECT_EQ(listener.calls, 1);
}

// The three records hold a floating-point balance, a text contribution and no contribution at all.
// None is converted or defaulted: each throws, and the profile stays uninitialized from one
// attempt to the next.
TEST_F(PlayerDataTest, RecordWithAnAmountOfTheWrongKindFailsAndAnnouncesNothing) {
    const Value::Map bad[] = {
        {{"balance", 5.0}, {"contribution", std::int64_t{7}}},
        {{"balance", std::int64_t{5}}, {"contribution", "7"}},
        {{"balance", std::int64_t{5}}},
    };
    for (const Value::Map& record : bad) {
        EXPECT_THROW(Init(record), ValueConversionError);
        EXPECT_FALSE(profile.initialized());
    }
    EXPECT_EQ(listener.calls, 0);
}

// The event is not replayed for latecomers, so code that subscribes after a profile is filled must
// check initialized() itself. A second Init on the same profile announces again.
TEST_F(PlayerDataTest, HandlerAddedAfterInitWaitsForTheNextInit) {
    Init({{"balance", std::int64_t{0}}, {"contribution", std::int64_t{0}}});
    InitListener late;
    PlayerData::OnInitialized.Add(&late, &InitListener::OnInitialized);
    EXPECT_EQ(late.calls, 0);
    Init({{"balance", std::int64_t{0}}, {"contribution", std::int64_t{0}}});
    EXPECT_EQ(late.calls, 1);
    // The listener is a local, so it must leave the static event before it goes out of scope.
    PlayerData::OnInitialized.Remove(&late, &InitListener::OnInitialized);
}

TEST_F(PlayerDataTest, AvatarIsDownloadedOnceAndKept) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "frogjump-avatar.png";
    // Two by three pixels of four bytes each: the first is opaque red and the rest are zero. The
    // unequal sides would expose a swapped width and height.
    const unsigned char pixels[2 * 3 * 4] = {255, 0, 0, 255};
    ASSERT_NE(stbi_write_png(file.c_str(), 2, 3, 4, pixels, 2 * 4), 0);
    std::ifstream png(file, std::ios::binary);
    // The whole file is read into memory first, so it can be deleted below and the picture can
    // only come from the server.
    std::string bytes{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
    frogjump::testing::LoopbackHttpServer server(
        [&](int) { return frogjump::testing::LoopbackHttpServer::Ok(bytes); });
    std::filesystem::remove(file);
    profile.avatarUrl = server.Url();

    std::shared_ptr<const Sprite> first = Finish(profile.GetAvatarAsync());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TextureRect().width, 2);
    EXPECT_EQ(first->TextureRect().height, 3);
    EXPECT_EQ(first->Pivot(), (Vector2{0, 0}));

    // The same sprite object has to come back, and the request count shows that the server was not
    // asked again.
    EXPECT_EQ(Finish(profile.GetAvatarAsync()), first);
    EXPECT_EQ(server.Requests(), 1) << "no second download";
}

TEST_F(PlayerDataTest, FailedAvatarDownloadFailsAndCachesNothing) {
    profile.avatarUrl = "file:///nowhere/frogjump-missing.png";
    EXPECT_THROW(Finish(profile.GetAvatarAsync()), std::runtime_error);
    // The second failure is of another type, so it can't be the first one remembered: the new
    // address was really looked at.
    profile.avatarUrl = "";
    EXPECT_THROW(Finish(profile.GetAvatarAsync()), std::invalid_argument);
}

}  // namespace
}  // namespace frogjump::backend::testing
