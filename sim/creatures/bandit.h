#pragma once

#include <cstdint>
#include <vector>

#include "sim/collision/colliders.h"
#include "world/vec.h"

namespace korvale {

struct World;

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
    std::vector<Collider> colliders;    // within banditColliderRadius of the bandit when cached
    std::vector<Vec3> path;             // waypoints in walking order
    bool operator==(const Bandit&) const = default;
};

// One player as the bandit step sees him, built by the caller for every player.
struct BanditTarget {
    int32_t characterId = 0;
    Vec3 position;                // feet
    bool alive = true;
    bool seated = false;          // driver or passenger
    float damageReceived = 0.0f;  // added to by strikes; the caller takes it from the player's health
    bool carriesShotgun = false;  // the equipped weapon is the shotgun
    bool operator==(const BanditTarget&) const = default;
};

constexpr float banditFullHealth = 80.0f;
constexpr float banditColliderRadius = 36.0f;  // metres around the bandit its cached colliders cover
constexpr float banditCorpseSeconds = 300.0f;  // a corpse leaves the World at this age
constexpr float banditStrikeDamage = 10.0f;

// Whether a bandit with its feet at `from` may step to `point`: the point takes the
// ground height there, raised onto collider tops found by a short downward ray, and
// is refused for a step up above 0.28 m, a drop below 0.5 m, or a body sweep that
// runs into a wall. On acceptance point holds the raised spot; on refusal it is unchanged.
bool banditStandingSpot(const World& world, const std::vector<Collider>& colliders, Vec3& point, const Vec3& from);

// Line of sight from a bandit's eye (feet at from) to a target's chest (feet at to):
// no collider and no ground in between.
bool banditCanSee(const World& world, const std::vector<Collider>& colliders, const Vec3& from, const Vec3& to);

// The grid path search of a blocked bandit from its feet to the goal: waypoints in
// walking order (empty when no step leads closer).
std::vector<Vec3> searchBanditPath(const World& world, const std::vector<Collider>& colliders, const Vec3& from,
                                   const Vec3& goal);

}  // namespace korvale
