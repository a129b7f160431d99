/*
 * Fills a list with ranked rows through two coroutines that can still be waiting when the panel
 * closes. OnEnable starts Fetch, which picks a board, loads its records and passes them, reversed,
 * to BuildLeaderboard. Both remember the value of _invokeTag and test it through IsCurrent after
 * waiting, because OnDisable empties the list and raises the tag. The row pool is made in Start
 * and is first needed when a row is spawned.
 */
#include "screens/LeaderboardUI.h"

#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "platform/async/Delay.h"
#include "platform/engine/GameObject.h"
#include "platform/services/Random.h"
#include "screens/ReportFailure.h"
#include "uikit/LoadingIndicator.h"

namespace frogjump::screens {

using namespace platform;
using backend::FirebaseHelper;
using backend::PlayerData;
using uikit::LoadingIndicator;

namespace {

struct Board {
    const char* caption;
    const char* columnTitle;
    const char* valueKey;
};

constexpr Board CONTRIBUTION_BOARD{"真正的粉丝", "贡献", "contribution"};
constexpr Board BALANCE_BOARD{"遭人唾弃的粉丝", "拥有的时间", "balance"};

constexpr int FETCH_SETTLE_MILLISECONDS = 100;
constexpr int ROW_INTERVAL_MILLISECONDS = 50;

// Any kind other than a string counts as no text, so such a name or address does not cost the
// player the row.
std::optional<std::string> TextOrNone(const Value& value) {
    if (value.GetKind() == Value::Kind::String) {
        return value.AsString();
    }
    return std::nullopt;
}

}  // namespace

void LeaderboardUI::Start() {
    _itemPool.emplace(prefab->GetGameObject());
}

void LeaderboardUI::OnEnable() {
    Fetch().Forget();
}

void LeaderboardUI::OnDisable() {
    // A copy of the list, because the second loop detaches the rows from it. Every child of
    // content goes into the pool, so content must hold nothing but pooled rows.
    std::vector<Transform*> rows = content->GetTransform().Children();
    for (Transform* row : rows) {
        row->GetGameObject().SetActive(false);
        _itemPool->Recycle(row->GetGameObject());
    }
    for (Transform* row : rows) {
        row->SetParent(nullptr, true);
    }
    ++_invokeTag;
}

void LeaderboardUI::OnDestroy() {
    if (_itemPool) {
        _itemPool->DestroyAll();
    }
}

bool LeaderboardUI::IsCurrent(std::int32_t tag) const {
    // Being active is not enough: opening, closing and reopening take the tag to 1, 2 and 3, and
    // the first fetch, still holding 1, must not add rows to the reopened panel.
    return IsActiveAndEnabled() && _invokeTag == tag;
}

Task<> LeaderboardUI::Fetch() {
    Ref<LeaderboardUI> self(this);
    std::int32_t tag = ++_invokeTag;
    bool contributionBoard = Random::Range(0, 2) == 1;
    const Board& board = contributionBoard ? CONTRIBUTION_BOARD : BALANCE_BOARD;
    caption->text = board.caption;
    contributionOrBalance->text = board.columnTitle;
    LoadingIndicator::Show();
    std::vector<DataSnapshot> children;
    try {
        App app = PlayerData::instance().GetApp();
        // Named: GCC 12 destroys a conditional's temporary task twice across a co_await.
        Task<DataSnapshot> fetch = contributionBoard
                                       ? FirebaseHelper::GetContributionLeaderboard(app)
                                       : FirebaseHelper::GetBalanceLeaderboard(app);
        DataSnapshot snapshot = co_await fetch;
        // Ranked reads come in ascending order: the largest value first.
        children.assign(snapshot.Children().rbegin(), snapshot.Children().rend());
    } catch (const std::exception& error) {
        ReportFailure(error);
        throw;
    }
    co_await Delay(FETCH_SETTLE_MILLISECONDS);
    // Comes before the check below, so the indicator is also hidden when the panel has closed
    // meanwhile.
    LoadingIndicator::Hide();
    // A panel closed (or reopened) meanwhile gets no rows from this fetch: they would stay
    // behind in its list.
    if (self && self->IsCurrent(tag)) {
        self->BuildLeaderboard(std::move(children), board.valueKey).Forget();
    }
}

// The arguments are taken by value because they must live in the coroutine across its waits, after
// Fetch has ended.
Task<> LeaderboardUI::BuildLeaderboard(std::vector<DataSnapshot> children, std::string targetKey) {
    Ref<LeaderboardUI> self(this);
    std::int32_t rank = 0;
    std::int32_t tag = _invokeTag;
    for (const DataSnapshot& child : children) {
        const Value& record = child.GetValue();
        record.AsMap();
        // The fields are read before a row is taken from the pool, so a read that throws leaves no
        // spawned row behind.
        std::optional<std::string> avatarUrl = TextOrNone(record.At("avatarUrl"));
        std::optional<std::string> displayName = TextOrNone(record.At("displayName"));
        std::int64_t value = record.At(targetKey).AsInt64();

        GameObject& row = self->_itemPool->Spawn();
        // Counts rows, not distinct values: two players with equal values get ranks 1 and 2.
        ++rank;
        row.GetComponent<LeaderboardUIItem>()->Set(rank, avatarUrl, displayName, value);
        row.GetTransform().SetParent(&self->content->GetTransform(), true);
        row.GetTransform().SetAsLastSibling();
        row.GetTransform().SetLocalScale({1, 1, 1});

        co_await Delay(ROW_INTERVAL_MILLISECONDS);
        if (!self || !self->IsCurrent(tag)) {
            co_return;
        }
    }
}

}  // namespace frogjump::screens
