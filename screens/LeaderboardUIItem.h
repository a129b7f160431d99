#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace frogjump::screens {

// One row of the leaderboard: rank, avatar, name and a seconds value written out in years,
// months, days, hours, minutes and seconds. On the root of the row template.
class LeaderboardUIItem : public platform::Component {
  public:
    platform::Ref<platform::Text> rank;
    platform::Ref<platform::Image> avatar;
    platform::Ref<platform::Text> displayName;
    platform::Ref<platform::Text> contribution;

    static constexpr std::int32_t YEAR_DAYS = 365;

    static constexpr auto Settings() {
        return std::tuple{&LeaderboardUIItem::rank, &LeaderboardUIItem::avatar,
                          &LeaderboardUIItem::displayName, &LeaderboardUIItem::contribution};
    }

    // Fills the row and starts the avatar download, which nobody waits for.
    void Set(std::int32_t rank, std::optional<std::string> avatarUrl,
             std::optional<std::string> displayName, std::int64_t secondsValue);

    // "1年1月1天1时1分1秒", leaving out the larger pieces that are zero; the seconds always.
    static std::string SecondsText(std::int64_t secondsValue, std::int32_t monthDays);

  private:
    // A missing address or a failed download shows the placeholder picture; a failure is also
    // reported to the player.
    platform::Task<> LoadAvatar(std::optional<std::string> avatarUrl, std::uint64_t filling);

    const std::int32_t MONTH_DAYS = 30;
    // Counts the fillings of this row, so that a download begun for an earlier player (a row
    // reused from the pool) does not put its picture on the row afterwards.
    std::uint64_t _fillings = 0;
};

}  // namespace frogjump::screens
