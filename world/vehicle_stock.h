#pragma once

#include <cstddef>
#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct World;

// The camp's prefab vehicle stock and the vehicle-site search are World members
// (World::addInitialStock, World::findVehicleSite).

// Appends one loose item of the kind (count 1, condition 100, the kind's default
// measurements) resting on the ground at (reference + (dx, 0, dz)); the caller keeps
// room in the loose-item list and id range.
void addStockLooseItem(World& world, const Vec3& reference, int32_t itemKind, double dx, double dz);

// Parts beyond which neither the stock nor a roadside wreck is placed.
constexpr std::size_t vehicleStockPartCeiling = 1850;

}  // namespace korvale
