#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;
struct PointOfInterest;

// One salvageable object of the generated world: a prop standing at a site or a
// piece of a pallet shack. Recomputed on every query, never stored.
struct WorldProp {
    uint64_t id = 0;     // tag 2
    int32_t kind = 0;    // prop kind, see propKindName
    Vec3 position;       // world metres, centre of the object
    Vec3 size;           // full extents along the object's own x, y, z, metres
    float yaw = 0.0f;    // radians; axes turned by rotateYawPitchRoll
    float condition = 0.0f;  // 0..100
    float pitch = 0.0f;  // radians
    float roll = 0.0f;   // radians
    bool operator==(const WorldProp&) const = default;
};

// Prop kinds; the shack is built of kinds 3, 4 and 5 only.
constexpr int32_t barrelPropKind = 0;
constexpr int32_t palletPropKind = 1;
constexpr int32_t shelvingPropKind = 2;
constexpr int32_t shackWallPropKind = 3;
constexpr int32_t shackBracePropKind = 4;
constexpr int32_t shackRoofPropKind = 5;
constexpr int32_t registerPropKind = 6;
constexpr int32_t tablePropKind = 7;
constexpr int32_t cratePropKind = 8;

// Pieces of an intact shack; piece n has id base | (3400 + n) whether present or not.
constexpr int32_t shackPieceCount = 41;

// The pieces of the pallet shack standing at a kind 10 site, in table order, leaving
// out what the site's decay variant lost and what the World records as removed; empty
// for every other site kind. Reads the World only through World::isResourceRemoved.
std::vector<WorldProp> buildingLayout(const World& world, const PointOfInterest& site);

// True when the position (world metres) lies inside the site's building: under a
// remaining roof sheet of a shack, or within the footprint and height band of the
// walled kinds 5, 6, 8, 11, 12 and 13.
bool isInsideBuilding(const World& world, const PointOfInterest& site, double x, double y, double z);

}  // namespace korvale
