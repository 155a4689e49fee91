#pragma once
// Combat effects' memory of where each shot was first drawn from, so that tracers
// keep leaving the barrel where the shot was fired while the shooter moves on.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct EffectTrail {
    uint64_t effectId = 0;
    Vec3 effectPosition;  // world
    Vec3 start;           // world
};

struct World;

// Moves the trails whose effect is gone (no effect with that id, the effect moved
// more than a millimetre or is 0.7 s old) past the returned end; the rest keep their
// order. Positions are compared relative to the render origin.
EffectTrail* pruneEffectTrails(EffectTrail* first, EffectTrail* last, const World& world);

}  // namespace korvale
