/*
 * Opens the leaderboard panel of the "Main" scene over a store the tests fill and watches its rows
 * arrive one at a time, be recycled on closing, stop at a bad record, or fail to load. The panel
 * may come up as either of two boards, by contribution or by balance, so a test that compares rows
 * either asks which one it is or uses records that rank the same on both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "screens/AvatarPlaceholder.h"
#include "screens/LeaderboardUI.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;
using ::testing::ElementsAre;

// "Main" with a signed-in player and three ranked players: by contribution ann, bo, cy; by
// balance the other way round.
class LeaderboardUITest : public ScreensFixture {
  protected:
    // The records and the sign-in come before the scene loads. Dialogs that "Main" puts up are
    // then answered until none is left, so that they do not get in the way of the tests.
    void SetUp() override {
        AddPlayer("p1", "ann", 3725, 0);
        AddPlayer("p2", "bo", 50, 10);
        AddPlayer("p3", "cy", 5, 3600);
        SignInDirectly("viewer", Record(0, 0));
        Load("Main");
        AnswerUntil([] { return VisibleDialog() == nullptr; });
    }

    void AddPlayer(const std::string& id, const std::string& name, std::int64_t contribution,
                   std::int64_t balance) {
        Value::Map record;
        record["avatarUrl"] = "";
        record["displayName"] = name;
        record["contribution"] = contribution;
        record["balance"] = balance;
        store->Set("/users/" + id, record);
    }

    static LeaderboardUI& Board() {
        return *GameObject::Find("LeaderboardPanel")->GetComponent<LeaderboardUI>();
    }
    // Reads the rows as the player sees them, in child order, each as rank, name and figure with
    // spaces between, such as "2 bo 50秒".
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (Transform* row : Board().content->GetTransform().Children()) {
            auto* item = row->GetGameObject().GetComponent<LeaderboardUIItem>();
            rows.push_back(item->rank->text + " " + item->displayName->text + " " +
                           item->contribution->text);
        }
        return rows;
    }
    static bool ContributionBoard() { return Board().caption->text == "真正的粉丝"; }
    void StepMilliseconds(int ms) { driver.StepSeconds(ms / 1000.0f); }
};

TEST_F(LeaderboardUITest, RowsComeOneEvery50MillisecondsLargestFirst) {
    Press("LeaderboardButton");
    EXPECT_TRUE(IndicatorUp());
    bool contribution = ContributionBoard();
    EXPECT_EQ(Board().contributionOrBalance->text, contribution ? "贡献" : "拥有的时间");
    if (!contribution) {
        EXPECT_EQ(Board().caption->text, "遭人唾弃的粉丝");
    }
    ASSERT_TRUE(StepUntil([] { return !Rows().empty(); }));
    EXPECT_FALSE(IndicatorUp());
    // The first row comes alone; the pause and one more step bring the second, and 200 ms is ample
    // for the third.
    EXPECT_EQ(Rows().size(), 1u);
    StepMilliseconds(50);
    driver.Step();
    EXPECT_EQ(Rows().size(), 2u);
    StepMilliseconds(200);
    // 3725 seconds are 3600 + 2 * 60 + 5, shown as 1时2分5秒; 3600 shows as 1时0秒, with the zero
    // minutes left out.
    if (contribution) {
        EXPECT_THAT(Rows(), ElementsAre("1 ann 1时2分5秒", "2 bo 50秒", "3 cy 5秒"));
    } else {
        EXPECT_THAT(Rows(), ElementsAre("1 cy 1时0秒", "2 bo 10秒", "3 ann 0秒"));
    }
    auto* first = Board()
                      .content->GetTransform()
                      .GetChild(0)
                      .GetGameObject()
                      .GetComponent<LeaderboardUIItem>();
    EXPECT_EQ(first->avatar->sprite, AvatarPlaceholder()) << "no avatar address";
}

TEST_F(LeaderboardUITest, ClosingWhileRowsComeInRecyclesThemAndStopsTheBuild) {
    Press("LeaderboardButton");
    ASSERT_TRUE(StepUntil([] { return Rows().size() == 2; }));
    Transform& content = Board().content->GetTransform();
    // Kept by reference past the close: the row is taken out of the content and switched off but
    // not destroyed, or it could not be read afterwards.
    GameObject& firstRow = content.GetChild(0).GetGameObject();
    Press("LeaderboardCloseButton");
    EXPECT_EQ(content.ChildCount(), 0);
    EXPECT_FALSE(firstRow.IsActiveSelf());
    StepMilliseconds(500);
    EXPECT_EQ(content.ChildCount(), 0) << "no row after the close";

    // Reopened, the rows come from the pool again and are filled afresh.
    Press("LeaderboardButton");
    ASSERT_TRUE(StepUntil([] { return Rows().size() == 3; }));
    EXPECT_EQ(Rows()[0].substr(0, 2), "1 ");
}

TEST_F(LeaderboardUITest, ABoardClosedBeforeItsFetchEndedAddsNoRow) {
    Press("LeaderboardButton");
    Transform& content = Board().content->GetTransform();
    Press("LeaderboardCloseButton");
    StepMilliseconds(500);
    EXPECT_EQ(content.ChildCount(), 0);
    EXPECT_FALSE(IndicatorUp());
}

TEST_F(LeaderboardUITest, AnEmptyBoardKeepsItsTitlesAndABadRecordEndsTheBuildThere) {
    store->Set("/users", nullptr);
    Press("LeaderboardButton");
    StepMilliseconds(500);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Board().caption->text.empty());
    Press("LeaderboardCloseButton");

    // Balance and contribution are equal for each player, so the order is ann, bo, cy on both
    // boards and the expected rows need no case for which one opened.
    AddPlayer("p1", "ann", 30, 30);
    AddPlayer("p2", "bo", 20, 20);
    // The second record keeps its place in the ranking but has no name, so the build stops there
    // and cy, next in order, is not reached.
    store->Set("/users/p2/displayName", nullptr);
    AddPlayer("p3", "cy", 10, 10);
    Press("LeaderboardButton");
    StepMilliseconds(500);
    EXPECT_THAT(Rows(), ElementsAre("1 ann 30秒")) << "the build ends at the record without a name";
}

TEST_F(LeaderboardUITest, AFailedFetchTakesTheIndicatorDownAndSaysWhy) {
    // Clearing PlayerData drops the signed-in user, which makes the fetch fail.
    backend::PlayerData::instance() = backend::PlayerData();
    Press("LeaderboardButton");
    ASSERT_TRUE(StepUntil([] { return VisibleDialog() != nullptr; }));
    EXPECT_FALSE(DialogText().empty());
    EXPECT_FALSE(IndicatorUp());
    EXPECT_TRUE(Rows().empty());
}

TEST_F(LeaderboardUITest, AvatarsThatCannotBeDownloadedShowThePlaceholderWithoutADialog) {
    LogCapture log;
    for (const char* id : {"p1", "p2", "p3"}) {
        store->Set(std::string("/users/") + id + "/avatarUrl",
                   "file:///nonexistent/frogjump-avatar.png");
    }
    Press("LeaderboardButton");
    // One warning per avatar marks all three downloads as over; only then do the sprites and the
    // missing dialog mean anything.
    ASSERT_TRUE(StepUntil([&] { return log.Texts(LogLevel::Warning).size() == 3; }, 3000));
    EXPECT_EQ(VisibleDialog(), nullptr) << "a broken picture is not worth a dialog";
    ASSERT_EQ(Rows().size(), 3u);
    for (Transform* row : Board().content->GetTransform().Children()) {
        EXPECT_EQ(row->GetGameObject().GetComponent<LeaderboardUIItem>()->avatar->sprite,
                  AvatarPlaceholder());
    }
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ::testing::Each(::testing::HasSubstr("frogjump-avatar.png")));
}

}  // namespace
}  // namespace frogjump::screens::testing
