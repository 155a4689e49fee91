#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

// Behaviour states of a bandit.
enum class BanditState : int32_t {
    Idle = 0,
    Patrol = 1,
    Chase = 2,
    Search = 3,
    Windup = 4,
    Recover = 5,  // also after being hit
    Dead = 6,
};

// One machete-armed raider. The default is a freshly spawned bandit before its
// position and identity are filled in.
struct Bandit {
    uint64_t id = 0;          // never 0 once spawned
    uint64_t homeSiteId = 0;  // point of interest that produced it
    Vec3 position;            // feet
    Vec3 home;                // spawn point
    Vec3 goal;                // where it walks to
    Vec3 lastSeen;            // where its target was last seen
    float heading = 0.0f;      // radians; faces (-sin, 0, -cos)
    float health = 80.0f;      // dead at 0 or below
    float actionTimer = 0.0f;  // seconds: patrol wait, strike windup, recovery
    float searchTimer = 0.0f;  // seconds it keeps searching the last seen point
    float gaitPhase = 0.0f;    // radians, 0..2 pi
    float speed = 0.0f;        // m/s of the last substep
    float corpseAge = 0.0f;    // seconds since death, capped at 300
    float speedAtDeath = 0.0f;
    float weaveTimer = 0.0f;     // seconds until the next weave
    float weaveTimeLeft = 0.0f;  // seconds of the running weave, 0..0.8
    float weaveSide = 0.0f;      // +1 or -1 while weaving
    uint32_t weaveCount = 0;
    bool lootDropped = false;
    int32_t outfitVariant = 0;  // 0..2
    int32_t targetId = 0;       // character id it is after; 0 none
    BanditState state = BanditState::Idle;
    // Working state below, never saved.
    float colliderRefreshTimer = 0.0f;  // seconds
    float pathTimer = 0.0f;             // seconds
    int64_t colliderRevision = -1;      // World part count when the colliders were cached; -1 forces a refresh
    std::vector<Vec3> path;             // waypoints
    bool operator==(const Bandit&) const = default;
};

}  // namespace korvale
