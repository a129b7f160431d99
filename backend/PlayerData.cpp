/*
 * Holds the one process-wide player profile, which Init fills from the sign-in and the player's
 * database record. Init then raises OnInitialized, and from then on GetApp can hand out the
 * sign-in's backend application. The avatar is fetched separately, on request, by GetAvatarAsync.
 */
#include "backend/PlayerData.h"

#include <stdexcept>

#include "platform/services/ImageDownload.h"

namespace frogjump::backend {

using namespace platform;

PlayerData& PlayerData::instance() {
    // Made on first use; C++ makes this initialisation thread-safe.
    static PlayerData profile;
    return profile;
}

void PlayerData::Init(std::string userId_, std::string displayName_, std::string avatarUrl_,
                      const Value::Map& data, Auth auth_) {
    avatarUrl = std::move(avatarUrl_);
    userId = std::move(userId_);
    displayName = std::move(displayName_);
    auth = std::move(auth_);
    Value record(data);
    balanceSeconds = record.At("balance").AsInt64();
    contributionSeconds = record.At("contribution").AsInt64();
    _initialized = true;
    // Raised last, so that handlers such as VersionUI's find the sign-in and both amounts already
    // set.
    OnInitialized.Raise();
}

Task<std::shared_ptr<const Sprite>> PlayerData::GetAvatarAsync() {
    if (_avatar) {
        co_return _avatar;
    }
    std::shared_ptr<const Texture2D> texture = co_await DownloadImage(avatarUrl);
    _avatar = Sprite::Create(
        texture,
        Rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())},
        Vector2{0, 0});
    co_return _avatar;
}

App PlayerData::GetApp() const {
    if (!auth) {
        throw std::logic_error("the player has not signed in");
    }
    return auth->GetApp();
}

}  // namespace frogjump::backend
