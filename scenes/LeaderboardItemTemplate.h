#pragma once

namespace frogjump::scenes {

// The leaderboard row: rank, avatar, name and value, with its LeaderboardUIItem on the root.
inline constexpr const char* LEADERBOARD_ITEM_PATH = "Prefab/UI/LeaderboardItem";
// Canvas units: room for a value that wraps onto a second line.
inline constexpr float LEADERBOARD_ROW_HEIGHT = 140;

void RegisterLeaderboardItemTemplate();

}  // namespace frogjump::scenes
