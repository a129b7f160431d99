#pragma once

#include <cstdint>
#include <string>

#include "server/storage/TreeStore.h"

namespace frogjump::server {

// How fast a player can earn seconds, worked out from the game's own physics and timings
// (gameplay/Frog, gameplay/InputManager, gameplay/StageManager and the game scene):
//
//  - charge: a press and a release in the same frame jump with minChannelTime = 0.2 charge
//    seconds; holding adds two charge seconds per real second, so a charge d > 0.2 takes d / 2
//    seconds to hold;
//  - flight: the impulse ((0, 1.5, 0) + direction) * d * factor 3 on a frog of mass 1 gives a
//    launch speed of 3d across and 4.5d up; gravity is 9.81, so the frog is back at the height
//    it left after 0.917 d seconds, 2.75 d^2 across;
//  - landing: any touch of the next stage's collider scores, its side included, and input is
//    back the moment it touches, so the next charge can start at once. Stages are 1.0 or 1.4
//    wide and spawned 2 to 5 apart, centre to centre; the frog is a 0.4 cube whose rotation is
//    frozen, so it may stand overhanging its stage's edge by almost its whole width. The
//    shortest way to a touch is then 2 - 0.7 - 0.7 - 0.4 = 0.2 across.
//
// The smallest charge covers 0.2 only after 0.33 s, by when the frog has sunk 0.24 below the
// stage tops: within a physics step of the fall volume (0.25 below), and it falls. A charge of
// 0.27 reaches the top edge: 0.135 s held + 0.25 s flown. In the game scene itself, with
// Bullet's 50 Hz steps, that hop is the quickest to score: 0.135 s + 0.27 s = 0.40 s
// (tests/gameplay/ShortestScoringLandingTest). A frame only adds to it.
//
// So a scoring landing takes more than 1/3 s, and nobody earns more than 3 seconds per second
// of wall time: the allowance refills at that rate.
inline constexpr std::int64_t SHORTEST_SCORING_LANDING_MS = 333;
inline constexpr std::int64_t ALLOWANCE_REFILL_PER_SECOND = 1000 / SHORTEST_SCORING_LANDING_MS;
// An hour of play at that rate can be banked at once; a new player starts with it full.
inline constexpr std::int64_t ALLOWANCE_CAPACITY_SECONDS = 3600;

// Takes `seconds` (> 0) of the player's allowance as of `nowMilliseconds`. Throws
// protocol::CallError (PERMISSION_DENIED) when less is left; the write is then undone.
void SpendAllowance(TreeWriter& writer, const std::string& uid, std::int64_t seconds,
                    std::int64_t nowMilliseconds);

}  // namespace frogjump::server
