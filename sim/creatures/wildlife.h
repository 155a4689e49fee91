#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/vec.h"

namespace korvale {

// One animal. Animals are discovered region by region and then live in the World.
// The default is the record a saved list is read into.
struct WildlifeAnimal {
    uint64_t id = 0;        // never 0 once spawned, unique in the World
    int32_t kind = 0;       // 0 jackrabbit, 1 coyote
    int32_t state = 0;      // behaviour state 0..13; 13 = dead
    Vec3 position;          // y on the ground
    double homeX = 0.0;     // spawn point; wandering stays around it
    double homeZ = 0.0;
    double targetX = 0.0;   // where the animal is heading
    double targetZ = 0.0;
    float heading = 0.0f;        // radians; faces (-sin, 0, -cos)
    float stateTimer = 0.0f;     // seconds left in the current state
    float gaitPhase = 0.0f;      // radians, 0..2 pi
    float speed = 0.0f;          // m/s, 0..20
    float updateAccumulator = 0.0f;  // seconds of behaviour time not yet simulated
    uint32_t randomState = 1;    // xorshift32 state, never 0
    float health = 40.0f;        // 12 new jackrabbit, 40 new coyote; 0 dead
    float alertTimer = 0.0f;     // seconds, 0..6, the remembered threat stays valid
    float attackCooldown = 0.0f; // seconds, 0..3
    float corpseAge = 0.0f;      // seconds since death, capped at 300
    float speedAtDeath = 0.0f;       // m/s
    float stateTimerAtDeath = 0.0f;  // seconds
    int32_t stateAtDeath = 0;
    Vec3 threatPosition;         // last hit or threat position
    int32_t threatId = -1;       // threatening character's id; -1 none
    bool biteCommitted = false;  // the current attack sequence has bitten or was abandoned
    uint32_t hitsTaken = 0;
    uint32_t bitesStarted = 0;
    bool operator==(const WildlifeAnimal&) const = default;
};

constexpr int32_t jackrabbitKind = 0;
constexpr int32_t coyoteKind = 1;
constexpr int32_t deadWildlifeState = 13;
constexpr int32_t maxWildlifeState = 13;

// One player as the animals perceive it, given to each wildlife step.
struct WildlifeObserver {
    Vec3 position;                 // feet
    float noise = 0.0f;            // 0..1: 1 while driving or during a shot, lower on foot
    bool seatedInVehicle = false;  // heard 10 m farther
    int32_t characterId = -1;
    bool active = false;           // alive
    bool gunshot = false;          // fired a shotgun within the last 0.25 s
    bool operator==(const WildlifeObserver&) const = default;
};

// One player as a coyote may bite it. The step adds to biteDamage; the caller subtracts
// it from that player's health.
struct WildlifeBiteTarget {
    int32_t characterId = -1;
    Vec3 position;                 // feet
    bool present = false;          // alive
    bool seated = false;
    float biteDamage = 0.0f;       // health points bitten during this step
    bool operator==(const WildlifeBiteTarget&) const = default;
};

// "Coyote" for kind 1, "Jackrabbit" for every other value.
std::string wildlifeKindName(int32_t kind);
// The behaviour state's display name; "Unknown" outside 0..13.
std::string wildlifeStateName(int32_t state);
Vec3 animalPosition(const WildlifeAnimal& animal);

}  // namespace korvale
