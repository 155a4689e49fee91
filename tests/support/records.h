#pragma once

#include <cstdint>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {
struct Storage;
struct World;
}  // namespace korvale

namespace korvale::test {

// A stack of count items of one kind, every other field at its default.
ItemRecord itemOf(int32_t kind, int32_t count = 1);
// One vessel item holding the given contents.
ItemRecord itemOf(int32_t kind, const FluidMixture& contents);
// A part of one kind in a build (0 = loose), every other field at its default.
Part partOf(int32_t id, int32_t kind, int32_t assemblyId, const Vec3& position);

// An empty build appended to the World at position; the next build id follows it.
Assembly& addBuild(World& world, int32_t id, const Vec3& position);
// An empty storage region in the world frame between the corners, its grid sized from
// them; the next storage id follows it.
Storage& addRegion(World& world, int32_t id, const Vec3& minCorner, const Vec3& maxCorner);

}  // namespace korvale::test
