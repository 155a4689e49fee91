#pragma once

#include <cstddef>
#include <cstdint>

#include "world/vec.h"

// The towing step and the towing validation are World members (world/world.h):
// stepTowing, stepTowingSinglePlayer and validateTowing. A hitched trailer is not
// simulated as a body of its own: each step derives its pose from its towing vehicle.

namespace korvale {

// A trailer whose speed the towing step had to limit, with its motion before limiting.
struct TowingSpeedReport {
    int32_t buildId = 0;
    Vec3 velocity;       // m/s, world axes
    float speed = 0.0f;  // m/s along the trailer's forward direction
    bool operator==(const TowingSpeedReport&) const = default;
};

// Entries one towing step adds to a report list at most, counting those already in it.
constexpr std::size_t maxTowingSpeedReports = 16;

// Fastest a towed trailer may move, m/s.
constexpr double maxTowedSpeed = 100.0;

// Limits of a trailer's orientation relative to its towing hitch, radians.
constexpr float maxArticulation = 1.3962635f;  // 80 degrees of yaw
constexpr float maxTowedPitch = 0.7853982f;    // 45 degrees
constexpr float maxTowedRoll = 0.5235988f;     // 30 degrees

}  // namespace korvale
