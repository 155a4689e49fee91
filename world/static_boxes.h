#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;
struct PointOfInterest;

// A fixed solid box of a building, a pallet or a piece of camp furniture.
struct StaticBox {
    Vec3 center;        // metres
    Vec3 size;          // full extents along the box's own x, y, z, metres
    float yaw = 0.0f;   // radians; axes turned by rotateYawPitchRoll
    float pitch = 0.0f;
    float roll = 0.0f;
    bool operator==(const StaticBox&) const = default;
};

// Boxes of one pallet.
constexpr std::size_t palletBoxCount = 13;

// The three runner blocks, five bottom boards and five top boards of a wooden pallet
// of length x, thickness y and depth z (metres), in the pallet's own frame, in that
// order. The gaps between the boards stay open.
std::vector<StaticBox> palletCollisionBoxes(double sizeX, double sizeY, double sizeZ);

// The boxes of the building standing at a site, in world coordinates; empty for kinds
// without a building (9, 14 and kinds outside 4..13). A shack's boxes follow its
// remaining pieces, so salvaged pieces have none.
std::vector<StaticBox> buildingCollisionBoxes(const World& world, const PointOfInterest& site);

// Camp cot, salvaged table, metal shelving and wooden storage crate (PartKind::CampCot
// to PartKind::StorageCrate).
bool isCampFurniturePartKind(int32_t partKind);

// The boxes of a camp furniture part of the size (metres; any extent 0 or below
// means the kind's default size), in the part's own frame; empty for other kinds.
std::vector<StaticBox> campFurnitureCollisionBoxes(int32_t partKind, double sizeX, double sizeY, double sizeZ);

}  // namespace korvale
