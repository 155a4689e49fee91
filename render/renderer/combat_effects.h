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

}  // namespace korvale
