#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// A World without camp or jeep holding one empty build (id 1) at (10, 1, -5), turned by
// yaw 0.7, pitch 0.2 and roll -0.3, for frame-dependent geometry.
World tiltedFrameWorld();

// Open ground without a camp; the jeep, every component fitted, parked at
// (20, ground, -4) with yaw 0.5; the player stands unseated at (0, ground, 8).
World yardWorld();

// An offered record (id 0, world frame) of the kind, default size, standing on the
// ground of that World at (x, z): its lowest point on the ground height.
Part groundPart(const World& world, int32_t kind, double x, double z);

// Ids of threePlanksWorld: loose planks in the world frame on the yard's ground.
namespace plankrig {
constexpr int32_t first = 1;   // at (5, ground, 5)
constexpr int32_t middle = 2;  // 0.375 m further along x, edge to edge with first
constexpr int32_t last = 3;    // 0.375 m further again
constexpr int32_t apart = 4;   // 2 m beyond last, touching nothing
}  // namespace plankrig
World threePlanksWorld();

// Ids of jeepRollBarWorld: parts mounted directly on the yard's jeep (jeep frame).
namespace rollbarrig {
constexpr int32_t rollBar = 1;      // roll bar at (0, 1.5, 0.5)
constexpr int32_t strut = 2;        // plank lying across the top of the roll bar
constexpr int32_t bumper = 3;       // plank at (0, 0.5, -2.5), touching neither
constexpr int32_t looseBlock = 4;   // loose plank in the world frame overlapping the roll bar
constexpr int32_t crate = 1;        // storage region on the jeep beside the roll bar
constexpr int32_t farCrate = 2;     // storage region on the jeep at the front
constexpr int32_t radio = 1;        // radio standing on the strut
}  // namespace rollbarrig
World jeepRollBarWorld();

// Ids of twoBuildsWorld: the yard with two resting builds side by side.
namespace buildrig {
constexpr int32_t carried = 1;    // build at (0, ground, 0): planks 1 and 2 in a row along z, 2 hanging from 1
constexpr int32_t target = 2;     // build at (0.5, ground, 0): plank 3, edge to edge with plank 1
constexpr int32_t cargo = 1;      // storage region carried by build 1, parent plank 2
constexpr int32_t radio = 1;      // radio on plank 2
}  // namespace buildrig
World twoBuildsWorld();

// The camp shelter stands at (0, ground, 0), no jeep. Build 1 holds only a hanging
// camp lamp whose "Top ring" lies gap metres below the shelter roof's surface above
// (x, z) of the shelter (the roof's triangles, also where a cell is missing).
World lampUnderRoofWorld(double x, double z, double gap);

}  // namespace korvale
