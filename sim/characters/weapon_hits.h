#pragma once

#include <cstdint>

#include "sim/characters/combat_effect.h"
#include "sim/collision/colliders.h"
#include "world/vec.h"

namespace korvale {

// One solid thing a weapon ray can strike. Volumes that belong to no part carry
// partId 0 and ownerId -1.
struct HitVolume {
    Collider collider;
    SurfaceKind surfaceKind = SurfaceKind::Nothing;
    bool operator==(const HitVolume&) const = default;
};

// What one weapon ray struck. At most one of the three ids is set.
struct WeaponRayHit {
    uint64_t banditId = 0;         // 0 = none
    uint64_t animalId = 0;         // 0 = none
    int32_t practiceTargetId = 0;  // part id of the dummy whose body was struck; 0 = none
    float distance = 0.0f;         // metres from the origin; the maximum distance on a miss
    Vec3 markPoint;                // copy of impact.localPoint
    CombatImpact impact;
    bool operator==(const WeaponRayHit&) const = default;
};

// Material of a part kind: wood, glass, rubber, soft or stone for the kinds made of
// them, metal for every other value.
SurfaceKind surfaceKindForPart(int32_t partKind);

// Material of an item lying in the world: soft for clothing, stone for stones, else
// its part kind's (metal for items that build no part).
SurfaceKind surfaceKindForItem(int32_t itemKind);

}  // namespace korvale
