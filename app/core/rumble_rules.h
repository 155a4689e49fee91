#pragma once
// What the vehicle rumble remembers between frames: the key it last rumbled for and
// the jolt of the newest impact. Presentation only: it reads the World, never writes it.

#include <cstdint>
#include <vector>

#include "sim/mechanics/vehicle_impact.h"

namespace korvale {

struct VehicleControls;

// Who rumbles for what: a change of any field forgets every impact seen before it.
struct RumbleKey {
    bool active = false;   // rumble is allowed this frame
    int32_t pad = -1;      // gamepad index; -1 none
    int32_t vehicle = -1;  // 0 the built-in jeep, else an assembly id; -1 none
    int32_t seatPart = 0;
    int32_t seatSlot = 0;
    uint32_t worldSeed = 0;
    bool operator==(const RumbleKey&) const = default;
};

// Motor levels, each 0..1.
struct RumbleLevels {
    float strong = 0.0f;
    float weak = 0.0f;
    bool operator==(const RumbleLevels&) const = default;
};

struct RumbleRules {
    RumbleKey key;                      // the key of the last frame
    uint64_t newestImpactSequence = 0;  // highest impact sequence already seen
    float impactLevel = 0.0f;           // current jolt, 0..1

    // One frame: the engine bed of controls (null: none) and the jolt of the impacts of
    // key.vehicle not seen before; dt in seconds. An inactive key resets to the
    // initial state and gives (0, 0).
    RumbleLevels update(const RumbleKey& frameKey, const VehicleControls* controls,
                        const std::vector<CrashEvent>& impacts, float dt);
    bool operator==(const RumbleRules&) const = default;
};

// A jolt fades from full to nothing in this many seconds; older impacts are not felt.
constexpr float rumbleJoltSeconds = 0.45f;

}  // namespace korvale
