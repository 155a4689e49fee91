#pragma once

#include <cstdint>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/construction/part.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale::test {

// A stack of count items of one kind, every other field at its default.
ItemRecord itemOf(int32_t kind, int32_t count = 1);
// One vessel item holding the given contents.
ItemRecord itemOf(int32_t kind, const FluidMixture& contents);
// A part of one kind in a build (0 = loose), every other field at its default.
Part partOf(int32_t id, int32_t kind, int32_t assemblyId, const Vec3& position);

}  // namespace korvale::test
