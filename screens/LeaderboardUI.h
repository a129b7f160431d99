#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/hosted/DataSnapshot.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/LeaderboardUIItem.h"
#include "uikit/GameObjectPool.h"

namespace frogjump::screens {

// The leaderboard panel of "Main". Each time it is enabled it picks the contribution board or
// the balance board at random, fetches it and adds one row per player, largest first, one row
// every 50 ms. Rows come from a pool and go back to it when the panel is disabled.
class LeaderboardUI : public platform::Component {
  public:
    platform::Ref<platform::Text> caption;
    platform::Ref<platform::Text> contributionOrBalance;
    // The list the rows are attached to.
    platform::Ref<platform::RectTransform> content;
    // The row template (saved active).
    platform::Ref<LeaderboardUIItem> prefab;

    static constexpr auto Settings() {
        return std::tuple{&LeaderboardUI::caption, &LeaderboardUI::contributionOrBalance,
                          &LeaderboardUI::content, &LeaderboardUI::prefab};
    }

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    platform::Task<> Fetch();
    platform::Task<> BuildLeaderboard(std::vector<platform::DataSnapshot> children,
                                      std::string targetKey);
    // Still the panel on screen that the work of generation `tag` was for.
    bool IsCurrent(std::int32_t tag) const;

    std::optional<uikit::GameObjectPool> _itemPool;
    // Raised on every enable and every disable: work of an earlier generation stops.
    std::int32_t _invokeTag = 0;
};

}  // namespace frogjump::screens
