#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of tippedBuildWorld. Positions are in the build's frame.
namespace rightingrig {
constexpr int32_t build = 1;    // on the level open ground at (5, -20) of seed 1977, yaw 0.3
constexpr int32_t frame = 1;    // plank 1 x 0.05 x 2 m at (0, 0.8, 0)
constexpr int32_t bearing = 2;  // Free bearing 0.2 m across at (0.55, 0.5, 0) turning about x
constexpr int32_t wheel = 3;    // wheel of radius 0.4 on the bearing's face, centre (0.75, 0.5, 0)
constexpr float wheelRadius = 0.4f;
constexpr double wheelCentreY = 0.5;
}  // namespace rightingrig

// A World without the jeep whose one build lies at rest on its side (roll -pi/2) with
// its origin on the ground; the player stands on foot 3 m from the origin. Next part
// id 10.
World tippedBuildWorld();

// Adds a second bearing and wheel of radius 0.4 on the frame's other side with the
// wheel's centre lift metres above the build origin (ids 4 and 5).
void addSecondWheel(World& world, double lift);

}  // namespace korvale
