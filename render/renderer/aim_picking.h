#pragma once
// Aim picking's records: the answer to "what does this ray meet first" and the memo
// the HUD switches on around its prompt queries.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct World;

struct AimHit {
    bool hit = false;     // a surface was met within the reach
    float distance = 0.0f;  // metres along the normalised ray
    Vec3 point;           // world
    Vec3 normal;
    int32_t partId = 0;   // the part met; 0 none (the scene query reports it separately)
};

// One remembered pick: the query exactly as asked and what came out.
struct AimCacheEntry {
    const World* world = nullptr;  // identity of the World queried, never dereferenced
    Vec3 rayOrigin;
    Vec3 rayDirection;
    float reach = 0.0f;
    bool includeJeep = false;
    int32_t excludeVehicle = -1;   // 0 the built-in jeep, n > 0 build n, negative none
    AimHit hit;
    bool jeepHit = false;
    int32_t partId = 0;
    int32_t jeepComponent = -1;
    uint64_t propId = 0;
};

}  // namespace korvale
