#pragma once

#include <cstdint>

namespace korvale {

// Furniture part kinds: the potted tomato plant, dew collector, bedroll and cash
// register (45..48) and the camp furniture (64..67).
bool isFurniturePartKind(int32_t partKind);

// The container lookups and actions are World members (world/world.h):
// isBuiltInStorage, storagePartOf, findStorageOfPart, ensureFurnitureStorage,
// removeBuiltInStorages and checkFurnitureRecovery. A furniture container is an
// ordinary Storage whose parent is its part, made the first time anything needs it.

}  // namespace korvale
