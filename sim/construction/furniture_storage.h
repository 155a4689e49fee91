#pragma once

#include <cstdint>

#include "world/storage.h"

namespace korvale {

struct Part;

// Furniture part kinds: the potted tomato plant, dew collector, bedroll and cash
// register (45..48) and the camp furniture (64..67).
bool isFurniturePartKind(int32_t partKind);

// A region built into a part: the box of these half extents about centre (the part's
// frame), in the part's frame, build and orientation, with its condition, the part as
// parent and no id or grid yet.
Storage storageInsidePart(const Part& part, const Vec3& centre, const Vec3& halfExtents);

// The container lookups and actions are World members (world/world.h):
// isBuiltInStorage, storagePartOf, findStorageOfPart, ensureFurnitureStorage,
// removeBuiltInStorages and checkFurnitureRecovery. A furniture container is an
// ordinary Storage whose parent is its part, made the first time anything needs it.

}  // namespace korvale
