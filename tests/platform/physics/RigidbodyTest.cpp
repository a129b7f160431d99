/*
 * Checks how a Rigidbody moves when whole frames are stepped: gravity, impulses and forces, frozen
 * rotation, scaled shapes, bounce, teleporting, and invalid or disabled states. The tests build
 * objects, push or place them, step the driver and compare the result with values worked out by
 * hand. Tests that loop over cases share one runtime, so each pass deactivates its objects at the
 * end and leaves an empty world to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace frogjump::platform::testing {
namespace {

class RigidbodyTest : public PhysicsTest {};

TEST_F(RigidbodyTest, StepsAtFiftyHertzWhateverTheFrameRate) {
    struct Case {
        float frameSeconds;
        int frames;
    };
    // Each case adds up to one second. A 0.25 s frame holds 12.5 fixed steps, so the remainder has
    // to carry over to the next frame; a frame of 1/60 s is shorter than a step, so some frames
    // run none.
    for (Case c : {Case{1.0f / 60, 60}, Case{1.0f / 30, 30}, Case{0.05f, 20}, Case{0.25f, 4}}) {
        SCOPED_TRACE(c.frameSeconds);
        GameObject& box = DynamicBox("box", {0, 0, 0});
        auto& body = *box.GetComponent<Rigidbody>();
        body.SetUseGravity(false);
        body.SetVelocity({3, 0, 0});
        EXPECT_EQ(body.Velocity(), Vector3(3, 0, 0));

        driver.StepFrames(c.frames, c.frameSeconds);

        // One simulated second: 50 steps of 0.02 s at 3 m/s.
        EXPECT_NEAR(box.GetTransform().Position().x, 3.0f, 1e-3f);
        EXPECT_NEAR(body.Velocity().x, 3.0f, 1e-5f);
        // The next box travels from x = 0 to x = 3 and would run into this one, which stands at
        // the end of that path.
        box.SetActive(false);
    }
}

TEST_F(RigidbodyTest, FallsUnderDefaultGravity) {
    EXPECT_EQ(runtime.GetPhysics().Gravity(), Vector3(0, -9.81f, 0));
    GameObject& box = DynamicBox("box", {0, 100, 0});
    StepSeconds(1);
    EXPECT_NEAR(box.GetComponent<Rigidbody>()->Velocity().y, -9.81f, 1e-3f);
    // The exact fall is 4.905 m. Fifty discrete steps give about 5.0 m if the velocity is updated
    // before the position and 4.81 m the other way round, so the bound holds for both.
    EXPECT_LT(box.GetTransform().Position().y, 100 - 4.8f);
}

TEST_F(RigidbodyTest, ImpulseChangesVelocityByImpulseOverMassEvenWhenAsleep) {
    StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& box = DynamicBox("box", {0, 0.5f, 0}, 2);
    auto& body = *box.GetComponent<Rigidbody>();
    StepSeconds(4);  // long enough for Bullet to put the resting body to sleep
    float restingY = box.GetTransform().Position().y;

    body.AddForce({3, 6, 0}, ForceMode::Impulse);

    // Read before any step runs, so the impulse has to show in the velocity at once: 3 / 2 = 1.5
    // and 6 / 2 = 3.
    EXPECT_NEAR(body.Velocity().x, 1.5f, 1e-4f);
    EXPECT_NEAR(body.Velocity().y, 3.0f, 1e-4f);
    // Five steps. Rising at 3 m/s against gravity gains about 0.24 m and 1.5 m/s sideways gives
    // 0.15 m, both just over the bounds below. A body that stayed asleep would not move at all.
    StepSeconds(0.1f);
    EXPECT_GT(box.GetTransform().Position().y, restingY + 0.2f);
    EXPECT_GT(box.GetTransform().Position().x, 0.1f);
}

TEST_F(RigidbodyTest, ForceActsForOneStepAndImpulseAtOnce) {
    struct Case {
        ForceMode mode;
        Vector3 push;
        float speedAtOnce;
        float speedAfterSteps;
    };
    // Mass 2: an impulse of 4 changes the speed by 2; a force of 100 over one 0.02 s step by 1.
    for (Case c :
         {Case{ForceMode::Impulse, {4, 0, 0}, 2, 2}, Case{ForceMode::Force, {100, 0, 0}, 0, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject& box = DynamicBox("box", {0, 0, 0}, 2);
        auto& body = *box.GetComponent<Rigidbody>();
        body.SetUseGravity(false);

        body.AddForce(c.push, c.mode);
        EXPECT_NEAR(body.Velocity().x, c.speedAtOnce, 1e-4f);
        // Three steps instead of one show that the force is used up by the first: applied in each
        // step, it would end at a speed of 3.
        driver.StepFrames(3, STEP);
        EXPECT_NEAR(body.Velocity().x, c.speedAfterSteps, 1e-4f);
        box.SetActive(false);
    }
}

TEST_F(RigidbodyTest, BodyOverAnEdgeTipsOverOnlyWhenRotationIsFree) {
    for (auto constraints : {RigidbodyConstraints::None, RigidbodyConstraints::FreezeRotation}) {
        SCOPED_TRACE(static_cast<int>(constraints));
        GameObject& ledge = StaticBox("ledge", {-2, -0.5f, 0}, {4, 1, 4});  // edge at x = 0
        // The box spans x from -0.15 to 0.85 with its centre beyond the edge, so only a narrow
        // strip lands on the ledge and its weight turns it. It starts 0.5 above the ledge and
        // falls first.
        GameObject& box = DynamicBox("box", {0.35f, 1, 0});
        auto& body = *box.GetComponent<Rigidbody>();
        body.SetConstraints(constraints);

        float maxSpin = 0;
        for (int i = 0; i < 50; ++i) {
            driver.Step(STEP);
            // The peak is kept because the spin differs from step to step; for the frozen body a
            // peak of zero proves that no step turned it.
            maxSpin = std::max(maxSpin, body.AngularVelocity().Magnitude());
        }

        Quaternion rotation = box.GetTransform().Rotation();
        if (constraints == RigidbodyConstraints::None) {
            EXPECT_GT(maxSpin, 1.0f);
            // w is the cosine of half the angle, so below 0.98 means a turn of more than about 23
            // degrees. The absolute value is needed because q and -q describe the same rotation.
            EXPECT_LT(std::abs(rotation.w), 0.98f);
        } else {
            EXPECT_EQ(maxSpin, 0.0f);
            EXPECT_NEAR(std::abs(rotation.w), 1.0f, 1e-6f);
        }
        ledge.SetActive(false);
        box.SetActive(false);
    }
}

TEST_F(RigidbodyTest, RestsOnTheScaledShapes) {
    // The box is 1 × 1 × 1 unless scaled; the ground's top is at y = 0.5 unless scaled.
    struct Case {
        const char* name;
        Vector3 groundParentScale;
        Vector3 groundScale;
        Vector3 boxScale;
        Vector3 boxCenter;
        // Ground top plus half the box's height minus its scaled centre offset. For the last case:
        // 0.5 + 1 - 0.5 × 2 = 0.5, since the box's scale stretches the offset as well as the size.
        float restingY;
    };
    const Case cases[] = {
        {"plain", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1.0f},
        {"ground scaled", {1, 1, 1}, {1, 2, 1}, {1, 1, 1}, {0, 0, 0}, 1.5f},
        {"ground's parent scaled", {1, 2, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1.5f},
        {"box stretched", {1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {0, 0, 0}, 1.5f},
        {"box centre raised", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0.5f, 0}, 0.5f},
        {"box centre raised and stretched", {1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {0, 0.5f, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = GameObject::Create("parent");
        parent.GetTransform().SetLocalScale(c.groundParentScale);
        GameObject& ground = StaticBox("ground", {0, 0, 0}, {3, 1, 3});
        ground.GetTransform().SetParent(&parent.GetTransform(), false);
        // Set after parenting, so it multiplies with the parent's scale: 2 × 1 puts the ground's
        // top at y = 1, the same as scaling the ground itself.
        ground.GetTransform().SetLocalScale(c.groundScale);
        GameObject& box = DynamicBox("box", {0, 3, 0});
        box.GetTransform().SetLocalScale(c.boxScale);
        box.GetComponent<BoxCollider>()->SetCenter(c.boxCenter);

        StepSeconds(2);

        EXPECT_NEAR(box.GetTransform().Position().y, c.restingY, 0.02f);
        // The ground is a child of this object and leaves the world with it; left behind, its
        // raised top would hold up the boxes of later cases.
        parent.SetActive(false);
        box.SetActive(false);
    }
}

TEST_F(RigidbodyTest, BouncinessIsAveragedWithTheGround) {
    for (float bounciness : {0.0f, 0.8f}) {
        SCOPED_TRACE(bounciness);
        GameObject& ground = StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10});
        GameObject& box = DynamicBox("box", {0, 2, 0});
        box.GetComponent<BoxCollider>()->SetMaterial({0.6f, bounciness});
        auto& body = *box.GetComponent<Rigidbody>();
        body.SetConstraints(RigidbodyConstraints::FreezeRotation);

        float maxUpwardSpeed = 0;
        // The box falls 1.5 m in about 0.55 s, so one second covers the impact and the rebound.
        // The peak is taken because the upward speed shrinks again right after the bounce.
        for (int i = 0; i < 50; ++i) {
            driver.Step(STEP);
            maxUpwardSpeed = std::max(maxUpwardSpeed, body.Velocity().y);
        }

        // The impact speed is about 5.4 m/s; with a combined bounciness of 0.4 it comes back
        // at about 2 m/s.
        if (bounciness == 0) {
            EXPECT_LT(maxUpwardSpeed, 0.6f);  // at most the push out of the overlap
        } else {
            EXPECT_GT(maxUpwardSpeed, 1.5f);
        }
        ground.SetActive(false);
        box.SetActive(false);
    }
}

TEST_F(RigidbodyTest, TeleportingTheTransformMovesTheBodyAndKeepsItsVelocity) {
    GameObject& box = DynamicBox("box", {0, 0, 0});
    auto& body = *box.GetComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({0, 0, 1});
    driver.Step(STEP);

    box.GetTransform().SetPosition({10, 5, 0});
    driver.Step(STEP);

    EXPECT_NEAR(box.GetTransform().Position().x, 10, 1e-4f);
    EXPECT_NEAR(box.GetTransform().Position().y, 5, 1e-4f);
    // The teleport puts z back to 0 and the second step adds 1 m/s × 0.02 s. A lost velocity would
    // give 0, and a teleport that left z alone would give 0.04.
    EXPECT_NEAR(box.GetTransform().Position().z, 0.02f, 1e-4f);
}

TEST_F(RigidbodyTest, WithoutAnEnabledColliderVelocityReadsZeroAndWritesWarn) {
    GameObject& box = DynamicBox("box", {0, 0, 0});
    auto& body = *box.GetComponent<Rigidbody>();
    body.SetVelocity({1, 2, 3});
    box.GetComponent<BoxCollider>()->SetEnabled(false);
    LogCapture log;

    EXPECT_EQ(body.Velocity(), Vector3::Zero());
    body.AddForce({0, 1, 0}, ForceMode::Impulse);

    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Rigidbody of 'box' is not simulated (disabled or without an enabled "
                             "collider): a force is ignored"));
    box.GetComponent<BoxCollider>()->SetEnabled(true);
    // Neither the velocity set before disabling nor the ignored impulse comes back: the body
    // starts again at rest.
    EXPECT_EQ(body.Velocity(), Vector3::Zero());
}

TEST_F(RigidbodyTest, RejectsInvalidMassAndSizeAndKeepsTheOldValues) {
    GameObject& box = DynamicBox("box", {0, 0, 0}, 2);
    auto& body = *box.GetComponent<Rigidbody>();
    auto& collider = *box.GetComponent<BoxCollider>();

    EXPECT_THROW(body.SetMass(0), std::invalid_argument);
    // NaN needs its own case because it compares false with everything, so a test such as `mass <=
    // 0` would let it through.
    EXPECT_THROW(body.SetMass(NAN), std::invalid_argument);
    EXPECT_THROW(collider.SetSize({1, -1, 1}), std::invalid_argument);

    EXPECT_EQ(body.Mass(), 2);
    EXPECT_EQ(collider.Size(), Vector3::One());
    // Checks the kept mass through its effect and not just the getter: 2 / 2 = 1.
    body.AddForce({2, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(body.Velocity().x, 1, 1e-5f);
}

}  // namespace
}  // namespace frogjump::platform::testing
