/*
 * Opens the profile card in "Main" and compares its texts and avatar with the signed-in player's
 * data. The card is filled while the busy indicator is up, so the tests wait for it to go before
 * reading.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "screens/AvatarPlaceholder.h"
#include "screens/PersonalInfoUI.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;
using backend::PlayerData;

class PersonalInfoUITest : public ScreensFixture {
  protected:
    // Signs in, loads the scene, clears the dialogs in the way and presses the button, but does
    // not wait for the card to fill.
    void OpenCard(std::int64_t balance, std::int64_t contribution) {
        SignInDirectly("alice", Record(balance, contribution));
        Load("Main");
        AnswerUntil([] { return VisibleDialog() == nullptr; });
        Press("PersonalInfoButton");
    }
    static PersonalInfoUI& Card() {
        return *GameObject::Find("PersonalInfoPanel")->GetComponent<PersonalInfoUI>();
    }
};

TEST_F(PersonalInfoUITest, ShowsTheProfileAsWholeSecondsAndReadsItAgainWhenReopened) {
    OpenCard(1234567, 89);
    ASSERT_TRUE(StepUntil([] { return !IndicatorUp(); }));
    EXPECT_EQ(Card().displayName->text, "alice");
    EXPECT_EQ(Card().contribution->text, "89s");
    EXPECT_EQ(Card().balance->text, "1234567s");
    EXPECT_EQ(Card().avatar->sprite, AvatarPlaceholder()) << "no avatar address";

    Press("PersonalInfoCloseButton");
    // Changed in memory only: a card that kept its earlier texts would still say 1234567s.
    PlayerData::instance().balanceSeconds = 0;
    Press("PersonalInfoButton");
    ASSERT_TRUE(StepUntil([] { return !IndicatorUp(); }));
    EXPECT_EQ(Card().balance->text, "0s");
}

TEST_F(PersonalInfoUITest, AnAvatarThatCannotBeDownloadedLeavesThePlaceholderAndTheFigures) {
    LogCapture log;
    // OpenCard is not used here, because the avatar address has to be set between the sign-in and
    // the opening of the card.
    SignInDirectly("alice", Record(5, 7));
    PlayerData::instance().avatarUrl = "file:///nonexistent/frogjump-avatar.png";
    Load("Main");
    AnswerUntil([] { return VisibleDialog() == nullptr; });
    Press("PersonalInfoButton");
    ASSERT_TRUE(StepUntil([] { return !IndicatorUp(); }, 3000));
    EXPECT_EQ(VisibleDialog(), nullptr);
    EXPECT_EQ(Card().avatar->sprite, AvatarPlaceholder());
    EXPECT_EQ(Card().displayName->text, "alice");
    EXPECT_EQ(Card().contribution->text, "7s");
    EXPECT_EQ(Card().balance->text, "5s");
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ::testing::Each(::testing::HasSubstr("frogjump-avatar.png")));
}

}  // namespace
}  // namespace frogjump::screens::testing
