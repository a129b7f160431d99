#pragma once

namespace frogjump::scenes {

// The leaderboard row: rank, avatar, name and value, with its LeaderboardUIItem on the root.
inline constexpr const char* LEADERBOARD_ITEM_PATH = "Prefab/UI/LeaderboardItem";

void RegisterLeaderboardItemTemplate();

}  // namespace frogjump::scenes
