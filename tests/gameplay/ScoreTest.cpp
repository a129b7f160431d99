/*
 * Checks the score counter through the frog's static jump events: a success adds one and rewrites
 * the label, while the other landings do not count. The component is reached through a static
 * instance, so the states before one has woken and after it is destroyed are covered too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gameplay/Frog.h"
#include "gameplay/Score.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/ui/Text.h"

namespace frogjump::gameplay::testing {
namespace {

using namespace platform;

TEST(ScoreTest, CountsSuccessesOnlyAndAlwaysRewritesTheLabel) {
    Runtime runtime;
    HeadlessDriver driver(runtime);
    auto& label = GameObject::Create("Label").AddComponent<Text>();
    label.text = "ready";
    GameObject& object = GameObject::Create("Score");
    auto& score = object.AddComponent<Score>();
    score.label = &label;
    EXPECT_EQ(label.text, "ready");  // untouched until the first landing

    Frog::JumpSucceed.Raise(nullptr, nullptr);
    Frog::JumpSucceed.Raise(nullptr, nullptr);
    Frog::JumpSame.Raise(nullptr, nullptr);
    Frog::JumpFail.Raise(nullptr, nullptr);
    EXPECT_EQ(Score::Instance().Value(), 2);
    EXPECT_EQ(label.text, "2 s");

    label.text = "changed";
    // The value is already 2, so a setter that skipped equal values would leave "changed" on the
    // label.
    score.SetValue(2);
    EXPECT_EQ(label.text, "2 s");
    score.SetValue(0);
    EXPECT_EQ(label.text, "0 s");

    Destroy(object);
    driver.Step();
    EXPECT_THAT([] { Score::Instance(); },
                ::testing::ThrowsMessage<std::logic_error>("instance is not initialized"));
    // The event is static and outlives the component, so a leftover subscription would call into a
    // destroyed object.
    Frog::JumpSucceed.Raise(nullptr, nullptr);  // no longer subscribed
}

TEST(ScoreTest, InstanceFailsBeforeAnyScoreWakes) {
    EXPECT_THAT([] { Score::Instance(); },
                ::testing::ThrowsMessage<std::logic_error>("instance is not initialized"));
}

}  // namespace
}  // namespace frogjump::gameplay::testing
