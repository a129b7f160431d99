/*
 * Implements clamped interpolation and a damped spring step for floats and vectors. Both
 * SmoothDamp versions follow the same steps: limit the distance, advance the spring, then stop on
 * the target if the step passed it.
 */
#include "platform/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace frogjump::platform {

namespace {

// exp(-omega * dt), approximated as in the reference formula.
float DampingFactor(float omega, float deltaTime) {
    // For x = 1 the divisor is 2.715 and the result 0.368, close to exp(-1).
    float x = omega * deltaTime;
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

}  // namespace

float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    // Keeps the division below away from zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float damping = DampingFactor(omega, deltaTime);
    float maxChange = maxSpeed * smoothTime;
    // With current 10, target 0, maxSpeed 2 and smoothTime 1, change is 2 and the spring aims at 8
    // for this step.
    float change = std::clamp(current - target, -maxChange, maxChange);
    float goal = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * damping;
    float output = goal + (change + temp) * damping;
    // Equal signs mean the target was passed from either side: 0 to 1 giving 1.2, or 1 to 0 giving
    // -0.1.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float damping = DampingFactor(omega, deltaTime);
    Vector3 change = current - target;
    float maxChange = maxSpeed * smoothTime;
    float changeLength = change.Magnitude();
    // Shortens the whole vector, not each axis, so the direction is kept.
    if (changeLength > maxChange) {
        change = change * (maxChange / changeLength);
    }
    Vector3 goal = current - change;
    Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * damping;
    Vector3 output = goal + (change + temp) * damping;
    if (Vector3::Dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = Vector3::Zero();
    }
    return output;
}

}  // namespace frogjump::platform
