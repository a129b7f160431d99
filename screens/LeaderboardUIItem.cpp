/*
 * Fills one row with a rank, a name, a duration and a picture. Set writes the texts at once and
 * leaves the picture to LoadAvatar, which may finish much later. As rows are reused, _fillings
 * numbers each call of Set, and a download applies its picture only while its number is the
 * latest.
 */
#include "screens/LeaderboardUIItem.h"

#include <fmt/format.h>

#include "platform/services/ImageDownload.h"
#include "platform/services/Log.h"
#include "screens/AvatarPlaceholder.h"
#include "screens/SecondsBreakdown.h"

namespace frogjump::screens {

using namespace platform;

void LeaderboardUIItem::Set(std::int32_t rank_, std::optional<std::string> avatarUrl,
                            std::optional<std::string> displayName_, std::int64_t secondsValue) {
    rank->text = std::to_string(rank_);
    displayName->text = displayName_.value_or("");
    contribution->text = "";
    contribution->text += SecondsText(secondsValue, MONTH_DAYS);
    LoadAvatar(std::move(avatarUrl), ++_fillings).Forget();
}

// Units that are zero are left out, but the seconds are always written: 1 hour, 0 minutes and 5
// seconds read 1时5秒, and a breakdown of all zeros still gives 0秒.
std::string LeaderboardUIItem::SecondsText(std::int64_t secondsValue, std::int32_t monthDays) {
    SecondsBreakdown parts = SecondsBreakdown::Of(secondsValue, YEAR_DAYS, monthDays);
    std::string text;
    if (parts.totalDays > YEAR_DAYS - 1) {
        text += fmt::format("{}年", parts.years);
    }
    if (parts.months > 0) {
        text += fmt::format("{}月", parts.months);
    }
    if (parts.days > 0) {
        text += fmt::format("{}天", parts.days);
    }
    if (parts.hours > 0) {
        text += fmt::format("{}时", parts.hours);
    }
    if (parts.minutes > 0) {
        text += fmt::format("{}分", parts.minutes);
    }
    text += fmt::format("{}秒", parts.seconds);
    return text;
}

Task<> LeaderboardUIItem::LoadAvatar(std::optional<std::string> avatarUrl, std::uint64_t filling) {
    Ref<LeaderboardUIItem> self(this);
    if (!avatarUrl || avatarUrl->empty()) {
        avatar->sprite = AvatarPlaceholder();
        co_return;
    }
    // Stays empty when the download or the making of the sprite throws, which selects the
    // placeholder below.
    std::shared_ptr<const Sprite> picture;
    try {
        std::shared_ptr<const Texture2D> texture = co_await DownloadImage(*avatarUrl);
        picture = Sprite::Create(
            texture,
            Rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())},
            Vector2{0, 0});
    } catch (const std::exception& error) {
        // Ten broken pictures on a board are not ten dialogs: the row keeps the placeholder.
        Log::Warning(
            fmt::format("The avatar at {} could not be shown: {}", *avatarUrl, error.what()));
    }
    if (!picture) {
        picture = AvatarPlaceholder();
    }
    // The row may have been destroyed or filled again during the download: if Set has run twice,
    // the first download holds 1 while _fillings is 2, and its picture is dropped.
    if (self && self->_fillings == filling) {
        self->avatar->sprite = picture;
    }
}

}  // namespace frogjump::screens
