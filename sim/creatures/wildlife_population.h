#pragma once

#include <cstdint>
#include <vector>

#include "sim/collision/oriented_box.h"
#include "sim/creatures/wildlife.h"
#include "world/points_of_interest.h"
#include "world/vec.h"

namespace korvale {

struct World;

// What an animal may not stand in near one point: sites within 90 m, then the boxes of
// parts, storages, props and the jeep close by.
struct WildlifeObstacles {
    std::vector<PointOfInterest> sites;
    std::vector<OrientedBox> boxes;
};

// Per-kind constants: 1 coyote, every other value a jackrabbit, as the kind's name.
struct WildlifeKindTraits {
    float fullHealth = 0.0f;
    float halfWidth = 0.0f;    // metres, body box for obstacle tests
    float halfHeight = 0.0f;   // metres
    float wanderRadius = 0.0f; // metres
    float baseHearing = 0.0f;  // metres
    float hearingPerNoise = 0.0f;  // metres per unit of noise
};
const WildlifeKindTraits& wildlifeKindTraits(int32_t kind);

// Target speed (m/s) of a behaviour state; 0 outside 0..13.
float wildlifeStateSpeed(int32_t state);

WildlifeObstacles wildlifeObstacles(const World& world, const Vec3& point);
// wildlifeObstacles at the point, then World::isSpotClearForAnimal.
bool isClearForAnimal(const World& world, int32_t kind, const Vec3& point);

// The 512 m region holding a point: (floor(x / 512) as unsigned) * 2^32 + floor(z / 512)
// as unsigned.
uint64_t wildlifeRegionId(int32_t regionX, int32_t regionZ);

}  // namespace korvale

namespace korvale::detail {

// The flee target: 18 m from the animal straight away from the point (x, z); along
// (sin heading, cos heading) when the point is within 1 cm.
void setFleeTarget(WildlifeAnimal& animal, const Vec3& from);

// One xorshift32 step and the 24-bit fraction drawn right after it.
float wildlifeDraw(uint32_t& state);

}  // namespace korvale::detail
