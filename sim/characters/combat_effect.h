#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

// The material a weapon ray struck; presentation picks debris and sounds by it.
enum class SurfaceKind : int32_t {
    Nothing = 0,
    Ground = 1,
    Wood = 2,
    Metal = 3,
    Glass = 4,
    Rubber = 5,
    Soft = 6,
    Stone = 7,
};

// Where one weapon ray ended. An impact on a part is also kept in the part's own
// axes so that its mark follows a moving vehicle.
struct CombatImpact {
    Vec3 point;         // world; the end of the ray when nothing was struck
    Vec3 normal;        // unit surface normal; zero when nothing was struck
    SurfaceKind surfaceKind = SurfaceKind::Nothing;
    int32_t partId = 0;  // part struck; 0 = none
    Vec3 localPoint;     // in the part's axes from its centre; zero without a part
    Vec3 localNormal;    // in the part's axes; zero without a part
    bool operator==(const CombatImpact&) const = default;
};

// A short-lived visible combat event (a swing that struck something, or a shot).
struct CombatEffect {
    uint64_t id = 0;       // from World::nextCombatEffectId; rises along the list
    int32_t ownerId = 0;   // >= 0; 0 for effects this World made itself
    int32_t kind = 0;      // the CombatAction that made it: 1 slash, 2 shot, 6 stab
    float age = 0.0f;      // seconds since it was made
    Vec3 position;         // eye point of a swing, muzzle point of a shot
    std::vector<CombatImpact> impacts;  // 9 for a shot, 1..7 for a swing
    bool operator==(const CombatEffect&) const = default;
};

constexpr std::size_t maxCombatEffects = 24;

}  // namespace korvale
