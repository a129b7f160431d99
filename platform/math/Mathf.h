#pragma once

#include <limits>

#include "platform/math/Vector3.h"

namespace frogjump::platform {

constexpr float INFINITE_SPEED = std::numeric_limits<float>::infinity();

// Interpolation with the fraction clamped to [0, 1].
float Lerp(float a, float b, float t);

// Critically damped smoothing towards a target (the spring–damper approximation from Game
// Programming Gems 4, 1.10). It never overshoots: if a step would pass the target it stops on
// it. `velocity` is carried by the caller from frame to frame.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITE_SPEED);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed = INFINITE_SPEED);

}  // namespace frogjump::platform
