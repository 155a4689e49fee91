#pragma once

#include <cstdint>

#include "world/vec.h"

namespace korvale {

// Where a sleeper lies on a bed (World::bedRestingPlace). Bed id 0 is the starting
// camp's bedroll; any other id is a placed bedroll or camp cot part.
struct RestingPose {
    Vec3 point;              // the sleeper's position, on top of the bed
    float yaw = 0.0f;        // radians
    int32_t buildId = -1;    // platform: a build id above 0, 0 the jeep, -1 none
    bool operator==(const RestingPose&) const = default;
};

// Largest distance (metres) between the bed and the point 0.8 m above the player's feet.
constexpr float bedReach = 5.0f;
// A bed's vehicle must move slower than this (m/s) for its sleeper to lie down.
constexpr float maxSleepVehicleSpeed = 0.3f;
// Longest clock step (seconds) of the single-player night skip.
constexpr float sleepStepSeconds = 10.0f;

}  // namespace korvale
