#pragma once
// What the vehicle rumble remembers between frames: the key it last rumbled for and
// the jolt of the newest impact.

#include <cstdint>

namespace korvale {

struct RumbleRules {
    bool active = false;     // rumble was allowed in the last frame
    int32_t pad = -1;        // gamepad index; -1 none
    int32_t vehicle = -1;    // 0 the built-in jeep, else an assembly id; -1 none
    int32_t seatPart = 0;
    int32_t seatSlot = 0;
    uint32_t worldSeed = 0;
    uint64_t newestImpactSequence = 0;  // highest impact sequence already seen
    float impactLevel = 0.0f;           // current jolt, 0..1
    bool operator==(const RumbleRules&) const = default;
};

}  // namespace korvale
