/*
 * Registers the builder of one leaderboard row: a full-width strip at the top of its parent, whose
 * LeaderboardUIItem points at the texts and the avatar image to fill in.
 */
#include "scenes/LeaderboardItemTemplate.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/UiWidgets.h"
#include "screens/LeaderboardUIItem.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

// Saved active: copies keep that state, and only recycled rows are activated by the pool.
void BuildLeaderboardItem(GameObject& root) {
    auto& rect = root.AddComponent<RectTransform>();
    rect.anchorMin = {0, 1};
    rect.anchorMax = {1, 1};
    // Both anchors are on the parent's top edge, so the height comes from the offsets alone: from
    // -140 to 0.
    rect.offsetMin = {0, -LEADERBOARD_ROW_HEIGHT};
    rect.offsetMax = {0, 0};
    root.AddComponent<Image>().color = Color{1, 1, 1, 0.85f};
    auto& item = root.AddComponent<screens::LeaderboardUIItem>();
    item.rank = &AddText(root, "Rank", {{0, 0}, {0, 1}, {10, 0}, {110, 0}}, "", 56);
    item.avatar =
        &AddPanel(root, "Avatar", {{0, 0.5f}, {0, 0.5f}, {130, -50}, {230, 50}}, Color::White());
    // Starts 20 units after the avatar's right edge at 230 and ends at the row's middle, where the
    // value begins.
    item.displayName = &AddText(root, "DisplayName", {{0, 0}, {0.5f, 1}, {250, 0}, {0, 0}}, "", 56);
    item.contribution = &AddText(root, "Value", {{0.5f, 0}, {1, 1}, {0, 0}, {-20, 0}}, "", 56);
}

}  // namespace

void RegisterLeaderboardItemTemplate() {
    Resources::RegisterTemplate(LEADERBOARD_ITEM_PATH, &BuildLeaderboardItem);
}

}  // namespace frogjump::scenes
