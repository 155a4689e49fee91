#pragma once

#include <cstdint>

#include "world/finish.h"

namespace korvale {

struct RadioBeacon;

// Resource ids follow the generated identity tags: 0..38 are the first layout's fixed
// items (bits of World::collectedMask), tag 4 names a loose item by its id in the low
// 60 bits, and every other tagged id (props, items, trees) is kept in
// World::removedResources. The history queries and actions are World members
// (World::isResourceRemoved, World::markResourceRemoved).

// The radio beacon a radar points to, with its squared horizontal distance from the
// radar's origin in square metres; beacon is null when none qualifies.
struct BeaconSighting {
    const RadioBeacon* beacon = nullptr;  // into the World; do not keep across a change
    float distanceSquared = 0.0f;
};

// A deterministic worn paint finish for an identity; age 0..1 (clamped) ages the heavy
// wear. Seed 0 gives no wear. Same inputs, same finish on every machine.
Finish weatheredFinish(uint32_t seedId, float age);

}  // namespace korvale
