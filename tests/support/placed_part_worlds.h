#pragma once

#include <cstdint>

#include "world/vec.h"
#include "world/world.h"

namespace korvale {

// A default World without the jeep whose acting player stands at (0, 0, 8) facing -z
// carrying nothing: every held slot and the pack empty.
World emptyHandedWorld();

// Appends a build with its frame origin at the point, unturned; its id.
int32_t addBuildAt(World& world, const Vec3& origin);

// Appends an unturned part of the kind at the point, in that build (0 = none) and of
// its kind's default size; its id.
int32_t addPartAt(World& world, int32_t kind, int32_t assemblyId, const Vec3& position);

// Hammers in held slots 0..3 and full stacks of dry wood in 4..6.
void fillHeldSlots(World& world);

}  // namespace korvale
