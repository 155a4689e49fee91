#pragma once

#include <cstdint>
#include <vector>

#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

// The first layout's landmarks (generations up to 2) have site id 0: all their
// pickups share this base, told apart by the low 12 bits.
constexpr uint64_t landmarkPickupBase = uint64_t{2} << 60;
constexpr Vec3 landmarkDinerPosition{-115.0, 0.0, -85.0};
constexpr Vec3 landmarkJunkyardPosition{-145.0, 0.0, 135.0};

// The pickups of the landmarks among items, as index (low 12 bits) in list order.
std::vector<uint64_t> landmarkPickupIndices(const std::vector<WorldItem>& items);

// A default World (seed 1977, generation 2, camp at the origin) with one small part
// standing in the world frame at the point, or, with assemblyId above 0, in a build
// of that id whose frame is the world's.
World partAtWorld(const Vec3& point, int32_t assemblyId = 0);

}  // namespace korvale
