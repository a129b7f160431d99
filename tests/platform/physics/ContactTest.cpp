/*
 * Lets boxes fall, rest, move and vanish in the physics world and checks the sequence of contact
 * callbacks each object receives. StaticBox and DynamicBox build the scene, a Recorder on an
 * object notes its calls by kind and partner, and the driver advances the world in fixed steps.
 * Solid contacts report enter and exit, triggers also stay, and both objects are told. Destroy
 * takes effect at the end of a frame, so the tests step once more after it before they look at the
 * result or reuse the scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Lifetime.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ContactTest : public PhysicsTest {};

TEST_F(ContactTest, LandingBeginsOnceOnBothObjectsAndLiftingEndsIt) {
    // The centre at -0.5 and the height of 1 put the top of the ground at y = 0, the level that
    // the contact points are compared with below.
    GameObject& ground = StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& box = DynamicBox("box", {0, 1.5f, 0});
    auto& groundCalls = Recorder(ground);
    auto& boxCalls = Recorder(box);

    StepSeconds(3);

    EXPECT_THAT(groundCalls.Kinds(), ElementsAre("enter box"));
    ASSERT_THAT(boxCalls.Kinds(), ElementsAre("enter ground"));
    const Collision& landing = boxCalls.calls[0].collision;
    EXPECT_EQ(landing.collider.Get(), ground.GetComponent<BoxCollider>());
    EXPECT_EQ(landing.gameObject.Get(), &ground);
    // The ground has a collider but no rigidbody, so this is null and a handler has to check it
    // before use.
    EXPECT_EQ(landing.rigidbody.Get(), nullptr);
    // Falling 1 m takes about 0.45 s: the ground approaches the box at about 4.4 m/s.
    EXPECT_NEAR(landing.relativeVelocity.y, 4.4f, 0.3f);
    ASSERT_FALSE(landing.contacts.empty());
    for (const ContactPoint& contact : landing.contacts) {
        EXPECT_NEAR(contact.normal.y, 1, 1e-4f);  // from the ground towards the box
        EXPECT_NEAR(contact.point.y, 0, 0.05f);
        EXPECT_LE(contact.separation, 0);
    }
    const Collision& seenByGround = groundCalls.calls[0].collision;
    EXPECT_EQ(seenByGround.rigidbody.Get(), box.GetComponent<Rigidbody>());
    // Each side sees the collision from its own point of view: the relative velocity and the
    // normal have the opposite sign on the other object.
    EXPECT_NEAR(seenByGround.relativeVelocity.y, -landing.relativeVelocity.y, 1e-5f);
    EXPECT_NEAR(seenByGround.contacts.at(0).normal.y, -1, 1e-4f);

    box.GetComponent<Rigidbody>()->AddForce({0, 8, 0}, ForceMode::Impulse);
    // Long enough to leave the ground, and the check comes before the box is back, or there would
    // be a second enter.
    StepSeconds(0.3f);

    EXPECT_THAT(groundCalls.Kinds(), ElementsAre("enter box", "exit box"));
    ASSERT_THAT(boxCalls.Kinds(), ElementsAre("enter ground", "exit ground"));
    // Nothing touches any more at an exit, so the contact list is empty and a handler must not
    // read its first element.
    EXPECT_THAT(boxCalls.calls[1].collision.contacts, IsEmpty());
    EXPECT_EQ(boxCalls.calls[1].collision.gameObject.Get(), &ground);
}

// A box with its pivot at its feet squashes and stretches while it stands on the ground, as the
// frog does on landing: the feet stay where they are, so the contact holds throughout.
TEST_F(ContactTest, ABodyThatOnlyRescalesWhileTouchingKeepsItsContact) {
    StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& box = DynamicBox("box", {0, 0.01f, 0});
    // Moves the collider up by half its height, so that the object's position is at its feet and
    // scaling in y leaves them in place.
    box.GetComponent<BoxCollider>()->SetCenter({0, 0.5f, 0});
    // Without this the repeated rescaling could tip the box, and its position would no longer tell
    // whether the feet stayed down.
    box.GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto& calls = Recorder(box);
    StepSeconds(0.5f);
    ASSERT_THAT(calls.Kinds(), ElementsAre("enter ground"));

    for (int frame = 0; frame < 150; ++frame) {
        // The height swings between 0.6 and 1.4. If the collider were taken out and put back on a
        // rescale, extra exit and enter calls would show up.
        float y = 1 + 0.4f * std::sin(frame * 0.3f);
        box.GetTransform().SetLocalScale({1, y, 1});
        driver.Step(STEP);
        ASSERT_NEAR(box.GetTransform().Position().y, 0, 0.01f) << "frame " << frame;
    }

    EXPECT_THAT(calls.Kinds(), ElementsAre("enter ground"));
}

TEST_F(ContactTest, TriggerReportsEnterThenStayEachStepThenExitAndLetsBodiesThrough) {
    GameObject& volume = StaticBox("volume", {0, 0, 0}, {4, 4, 4}, true);
    GameObject& box = DynamicBox("box", {0, 0, 0});
    // Without gravity the box stays inside the volume, so the number of calls depends on the
    // number of steps alone.
    box.GetComponent<Rigidbody>()->SetUseGravity(false);
    auto& volumeCalls = Recorder(volume);
    auto& boxCalls = Recorder(box);

    // Six steps give one enter and five stays: the step that reports the enter does not report a
    // stay as well.
    driver.StepFrames(6, STEP);

    EXPECT_EQ(volumeCalls.Count("trigger enter"), 1);
    EXPECT_EQ(volumeCalls.Count("trigger stay"), 5);
    EXPECT_EQ(boxCalls.Count("trigger enter"), 1);
    EXPECT_EQ(boxCalls.Count("trigger stay"), 5);
    EXPECT_EQ(boxCalls.calls.front().other, "volume");

    // A jump straight out of the volume still has to produce an exit. The total is then 1 enter +
    // 5 stays + 1 exit = 7.
    box.GetTransform().SetPosition({0, 10, 0});
    driver.StepFrames(3, STEP);

    EXPECT_EQ(volumeCalls.calls.back().kind, "trigger exit");
    EXPECT_EQ(boxCalls.calls.back().kind, "trigger exit");
    EXPECT_EQ(volumeCalls.calls.size(), 7u);
    // A trigger does not report solid contacts too. Count tells "enter" from "trigger enter", so
    // the sum must be 0.
    EXPECT_EQ(volumeCalls.Count("enter") + boxCalls.Count("enter"), 0);

    // A body falling through the volume is not stopped by it.
    box.GetComponent<Rigidbody>()->SetUseGravity(true);
    StepSeconds(2);
    // From y = 10 a free fall of two seconds covers nearly 20 m, to about -9.6. A box held up by
    // the volume would have stopped above it.
    EXPECT_LT(box.GetTransform().Position().y, -5);
    EXPECT_EQ(volumeCalls.Count("trigger enter"), 2);
    EXPECT_EQ(volumeCalls.Count("trigger exit"), 2);
}

TEST_F(ContactTest, RemovingATouchingBodyEndsItsContactsAtOnce) {
    struct Case {
        const char* name;
        bool trigger;
        // The way of removing the box differs per case. The checks after it are the same for all
        // of them.
        std::function<void(GameObject&)> remove;
    };
    const Case cases[] = {
        {"deactivated", false, [](GameObject& box) { box.SetActive(false); }},
        {"collider disabled", false,
         [](GameObject& box) { box.GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"destroyed", false, [](GameObject& box) { Destroy(box); }},
        {"deactivated in a trigger", true, [](GameObject& box) { box.SetActive(false); }},
        {"destroyed in a trigger", true, [](GameObject& box) { Destroy(box); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& ground = StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10}, c.trigger);
        GameObject& box = DynamicBox("box", {0, 0.5f, 0});
        // A destroyed object leaves this handle empty, so the cleanup can tell whether the box is
        // still there. The plain reference cannot be asked.
        Ref<GameObject> boxHandle = box;
        // The box starts exactly on the surface. With gravity off it rests there, so a single step
        // gives the one enter.
        box.GetComponent<Rigidbody>()->SetUseGravity(false);
        auto& groundCalls = Recorder(ground);
        driver.Step(STEP);
        ASSERT_EQ(groundCalls.calls.size(), 1u);

        c.remove(box);
        driver.Step(STEP);  // destruction happens at the end of this frame

        std::string exit = c.trigger ? "trigger exit box" : "exit box";
        EXPECT_EQ(groundCalls.Kinds().back(), exit);
        // More steps after the removal show that the exit is not repeated and that no new enter
        // follows.
        driver.StepFrames(3, STEP);
        EXPECT_EQ(groundCalls.Count(c.trigger ? "trigger exit" : "exit"), 1);
        EXPECT_EQ(groundCalls.Count(c.trigger ? "trigger enter" : "enter"), 1);
        // The next case builds a new ground in the same place, so the old objects have to be gone
        // first. The step below carries out the destruction.
        Destroy(ground);
        if (boxHandle) {
            Destroy(*boxHandle);
        }
        driver.Step(STEP);
    }
}

TEST_F(ContactTest, ACallbackMayDeactivateOrDestroyTheOtherObject) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        GameObject& ground = StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10});
        GameObject& box = DynamicBox("box", {0, 0.5f, 0});
        Ref<GameObject> boxHandle = box;
        // A second box beside the first: its enter must still be delivered after a callback has
        // removed the first one in the middle of the round.
        GameObject& other = DynamicBox("other", {3, 0.5f, 0});
        auto& groundCalls = Recorder(ground);
        std::vector<std::string> boxHeard;  // outlives the box's recorder
        Recorder(box).onCall = [&](const std::string& kind, Collider&) {
            boxHeard.push_back(kind);
        };
        groundCalls.onCall = [&](const std::string& kind, Collider& collider) {
            // Acts on the first box alone and only on its enter, so the exit that the removal
            // causes does not start it again.
            if (kind == "enter" && &collider.GetGameObject() == &box) {
                destroy ? Destroy(box) : box.SetActive(false);
            }
        };

        driver.Step(STEP);
        // Gives late or repeated calls a chance to show up before the exact lists are compared.
        driver.StepFrames(3, STEP);

        if (destroy) {
            // The box lives on to the end of the frame: both sides hear the begin, and the
            // ground hears the end when the box goes.
            EXPECT_THAT(boxHeard, ElementsAre("enter"));
            EXPECT_THAT(groundCalls.Kinds(), ElementsAre("enter box", "enter other", "exit box"));
        } else {
            // The box was switched off before its turn came: it hears nothing, and the ground
            // hears the end at once.
            EXPECT_THAT(boxHeard, IsEmpty());
            EXPECT_THAT(groundCalls.Kinds(), ElementsAre("enter box", "exit box", "enter other"));
        }
        Destroy(ground);
        Destroy(other);
        if (destroy) {
            EXPECT_EQ(boxHandle, nullptr);
        } else {
            // A deactivated box still exists and needs its own cleanup. In the other round it has
            // already gone, so destroying it again would use a dead reference.
            Destroy(box);
        }
        driver.Step(STEP);
    }
}

TEST_F(ContactTest, StaticColliderMovedAfterCreationCollidesAtItsNewPlace) {
    GameObject& stage = StaticBox("stage", {0, -20, 0});
    // Moved after its collider was made, to show that a collider without a rigidbody follows its
    // transform as well.
    stage.GetTransform().SetPosition({5, 0, 0});
    GameObject& atNewPlace = DynamicBox("at new place", {5, 2, 0});
    GameObject& atOldPlace = DynamicBox("at old place", {0, -18, 0});
    auto& stageCalls = Recorder(stage);

    StepSeconds(2);

    // One box lands where the stage is now. The other starts 2 m above the old place and would
    // come to rest near -19 if the collider had been left behind; falling past -25 rules that out.
    EXPECT_THAT(stageCalls.Kinds(), ElementsAre("enter at new place"));
    EXPECT_NEAR(atNewPlace.GetTransform().Position().y, 1, 0.02f);
    EXPECT_LT(atOldPlace.GetTransform().Position().y, -25);
}

TEST_F(ContactTest, ColliderOnAChildOfACopiedObjectFollowsTheCopy) {
    // A template with its collider on a child, copied and then placed, as stages are spawned.
    GameObject& original = GameObject::Create("stage");
    GameObject& top = GameObject::Create("top");
    top.GetTransform().SetParent(&original.GetTransform(), false);
    // With a height of 1 and the centre half a metre down, the surface lies level with the
    // parent's own position.
    top.GetTransform().SetLocalPosition({0, -0.5f, 0});
    top.AddComponent<BoxCollider>().SetSize({2, 1, 2});
    // Switched off, the template takes no part in collisions. The copy has to be switched on
    // before it can catch anything.
    original.SetActive(false);

    GameObject& copy = GameObject::Instantiate(original);
    copy.SetActive(true);
    copy.GetTransform().SetPosition({8, 0, 4});
    Transform* copiedTop = copy.GetTransform().Find("top");
    ASSERT_NE(copiedTop, nullptr);
    EXPECT_EQ(copiedTop->GetComponent<BoxCollider>()->Size(), Vector3(2, 1, 2));
    auto& topCalls = Recorder(copiedTop->GetGameObject());
    // At x = 8.5 the box is above the copy, whose top covers 7 to 9, and far from the template at
    // the origin.
    GameObject& box = DynamicBox("box", {8.5f, 2, 4});

    StepSeconds(2);

    EXPECT_THAT(topCalls.Kinds(), ElementsAre("enter box"));
    EXPECT_NEAR(box.GetTransform().Position().y, 0.5f, 0.02f);

    // Moving the parent moves the child's collider out from under the box.
    copy.GetTransform().SetPosition({20, 0, 4});
    StepSeconds(0.5f);
    EXPECT_THAT(topCalls.Kinds(), ElementsAre("enter box", "exit box"));
    EXPECT_LT(box.GetTransform().Position().y, 0);
}

}  // namespace
}  // namespace frogjump::platform::testing
