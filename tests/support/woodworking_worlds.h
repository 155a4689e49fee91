#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of stockWorld: the yard (tests/support/building_worlds.h) with one piece of stock.
namespace stockrig {
constexpr int32_t build = 1;  // resting on the ground at (10, ground, 10), turned by yaw 0.3
constexpr int32_t piece = 1;  // the stock, lying flat at the build's origin; next part id 2
}  // namespace stockrig
// One piece of stock of the part kind with those explicit extents (x across, y thick,
// z along).
World stockWorld(int32_t kind, const Vec3& size);

// Ids of workshopWorld: the yard, the player unseated 2 m from a saw mount.
namespace workshop {
constexpr int32_t build = 1;    // resting at (20, ground, 26)
constexpr int32_t station = 1;  // saw mount at the build's origin, no links
constexpr int32_t input = 1;    // empty 48-cell storage region 1.5 m along +x of the station
constexpr int32_t output = 2;   // empty 256-cell storage region 2 m along -x of the station
}  // namespace workshop
World workshopWorld();

// A default World on open ground (no camp, no jeep) where a dead tree of that scale
// could stand at (20, ground, 20): the tree record, with id in the tree tag.
World forestWorld();
struct WorldTree;
WorldTree deadTreeOf(const World& world, float scale, float yaw);

}  // namespace korvale
