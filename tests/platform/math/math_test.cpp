/*
 * Checks the smoothing, interpolation, vector and rotation functions by their properties and by
 * small numbers that can be worked out by hand. The functions depend on their arguments alone;
 * SmoothDamp also updates the velocity it is given, so a caller has to keep that variable from one
 * frame to the next. Tolerances allow for float rounding.
 */
#include <gtest/gtest.h>

#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"

namespace frogjump::platform {
namespace {

TEST(SmoothDamp, ApproachesWithoutOvershootAndArrivesInAboutTheSmoothingTime) {
    Vector3 position{0, 0, 0};
    Vector3 velocity;
    const Vector3 target{10, 0, -4};
    float previousDistance = Vector3::Distance(position, target);
    for (int frame = 0; frame < 120; ++frame) {
        // The velocity goes in and comes out changed. 120 frames of 1/60 s make two seconds.
        position = SmoothDamp(position, target, velocity, 0.5f, 1.0f / 60.0f);
        float distance = Vector3::Distance(position, target);
        ASSERT_LE(distance, previousDistance + 1e-5f) << "frame " << frame;
        // The path starts at the origin, so the remaining way points along the target until it is
        // passed. A negative product would mean the position is beyond it.
        ASSERT_GE(Vector3::Dot(target - position, target), -1e-4f) << "overshoot at " << frame;
        previousDistance = distance;
    }
    EXPECT_LT(Vector3::Distance(position, target), 0.05f) << "two seconds is four smoothing times";
}

TEST(SmoothDamp, LongFrameLandsOnTheTargetWithoutPassingIt) {
    float velocity = 0;
    // One frame of 10 s is a hundred smoothing times. A plain integration step would shoot far
    // past 1 here.
    float value = SmoothDamp(0.0f, 1.0f, velocity, 0.1f, 10.0f);
    EXPECT_NEAR(value, 1.0f, 1e-3f);
    EXPECT_LE(value, 1.0f);
}

TEST(SmoothDamp, MaximumSpeedLimitsAStep) {
    float velocity = 0;
    // With a speed limit of 1 and a smoothing time of 0.3, the aimed change is cut from 100 to
    // 0.3.
    float limited = SmoothDamp(0.0f, 100.0f, velocity, 0.3f, 0.02f, 1.0f);
    float unlimitedVelocity = 0;
    float unlimited = SmoothDamp(0.0f, 100.0f, unlimitedVelocity, 0.3f, 0.02f);
    EXPECT_LT(limited, unlimited);
    EXPECT_LE(limited, 0.3f + 1e-4f) << "a change of at most maxSpeed x smoothTime is aimed at";
}

TEST(Interpolation, FractionIsClamped) {
    EXPECT_EQ(Lerp(1.0f, 0.5f, 0.5f), 0.75f);
    // A fraction of 2 counts as 1 and gives the end value; the -1 below counts as 0 and gives the
    // start.
    EXPECT_EQ(Lerp(1.0f, 0.5f, 2.0f), 0.5f);
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {4, 0, 0}, -1.0f), Vector3::Zero());
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {4, 0, 0}, 0.5f), (Vector3{2, 0, 0}));
}

TEST(Vectors, TextFormAndNormalisation) {
    EXPECT_EQ((Vector3{1, 0, -0.5f}).ToString(), "(1.00, 0.00, -0.50)");
    // A zero vector has no direction. Dividing by its length would give NaN, so it stays zero.
    EXPECT_EQ((Vector3{0, 0, 0}).Normalized(), Vector3::Zero());
    // The length of (3, 0, 4) is 5, so x becomes 3 / 5 = 0.6.
    EXPECT_NEAR((Vector3{3, 0, 4}).Normalized().x, 0.6f, 1e-6f);
}

TEST(Rotations, EulerAnglesRoundTripAndRotateVectors) {
    Quaternion yaw = Quaternion::Euler(0, 90, 0);
    // A quarter turn about y takes +z to +x, which fixes the sign of the rotation.
    Vector3 turned = yaw * Vector3{0, 0, 1};
    EXPECT_NEAR(turned.x, 1, 1e-5f);
    EXPECT_NEAR(turned.z, 0, 1e-5f);
    Vector3 angles = Quaternion::Euler(10, 200, 30).EulerAngles();
    EXPECT_NEAR(angles.x, 10, 1e-3f);
    EXPECT_NEAR(angles.y, 200, 1e-3f);
    EXPECT_NEAR(angles.z, 30, 1e-3f);
    Quaternion spin = Quaternion::Euler(0, 0, -30);
    // -30 comes back as -30 + 360 = 330, so code that compares angles cannot expect negative ones.
    EXPECT_NEAR(spin.EulerAngles().z, 330, 1e-3f) << "angles read back in [0, 360)";
}

}  // namespace
}  // namespace frogjump::platform
