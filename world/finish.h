#pragma once

#include <cstdint>

#include "world/vec.h"

namespace korvale {

// The paint and weathering state of a painted surface. Pristine: seed 0, no wear,
// full crop; a pristine finish has both wear values exactly 0 and the full crop.
struct Finish {
    uint32_t weatherSeed = 0;    // identity the weathering was derived from; 0 = pristine
    float wearA = 0.0f;          // first weathering amount, 0..1
    float wearB = 0.0f;          // second weathering amount, 0..1
    Vec2 cropOrigin{0.0, 0.0};   // (u, v), each >= 0
    Vec2 cropSize{1.0, 1.0};     // (w, h), each > 0, u + w <= 1 and v + h <= 1
    bool operator==(const Finish&) const = default;
};

}  // namespace korvale
