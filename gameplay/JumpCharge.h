#pragma once

namespace frogjump::gameplay {

// The charge that makes a frog fly `distance` units horizontally and come down at the height
// it left from: the inverse of Frog's jump force. A charge d launches the frog at
// (factor * d / mass) * (1, 1.5) along its direction and up, which under `gravity` covers
// 3 (factor d / mass)^2 / gravity; a physics step of `fixedStep` lands one step early on
// average, so that step's travel is added back.
float ChargeForDistance(float distance, float factor, float mass, float gravity, float fixedStep);

}  // namespace frogjump::gameplay
