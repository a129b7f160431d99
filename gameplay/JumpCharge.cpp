#include "gameplay/JumpCharge.h"

#include <cmath>

namespace frogjump::gameplay {

float ChargeForDistance(float distance, float factor, float mass, float gravity, float fixedStep) {
    // a d^2 - b d = distance, for the positive root d.
    float a = 3 * factor * factor / (mass * mass * gravity);
    float b = factor * fixedStep / mass;
    return (b + std::sqrt(b * b + 4 * a * distance)) / (2 * a);
}

}  // namespace frogjump::gameplay
