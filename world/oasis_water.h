#pragma once

#include <array>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;
struct PointOfInterest;

// The pond of an oasis site (kind 9): its level, the flat surface over the
// part of the hollow below that level, the shore and the ring beyond it where
// the palms stand. Depends only on the site and the world's seed and generation.
struct OasisWaterBody {
    Vec3 centre;                  // copied from the site
    float radiusX = 24.0f;        // metres; 23 for an oasis
    float radiusZ = 24.0f;
    float level = 0.0f;           // height of the water surface; 0 for a site that is no oasis
    std::vector<Vec3> surface;    // three vertices per triangle, every y equal to level
    std::vector<Vec3> shore;      // 72 points, one per direction, where the ground rises above the water
    std::vector<Vec3> decoration; // 36 points 1 to 5 m beyond the shore
};

// The site's pond; for a site of another kind only the centre, radii 24 and
// level 0 with empty lists.
OasisWaterBody oasisWaterBody(const World& world, const PointOfInterest& site);

// Appends to body.surface the part of the ground triangle below body.level,
// lifted onto the level, as a fan of triangles.
void clipTriangleToWater(OasisWaterBody& body, const std::array<Vec3, 3>& triangle);

}  // namespace korvale
