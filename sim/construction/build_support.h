#pragma once

#include "world/vec.h"

namespace korvale {

// The camp shelter's curved roof: grid points (i 0..20, j 0..16) relative to the
// World's campPosition, computed in single precision. Cells (19, 11..13) are missing.
Vec3 campShelterRoofPoint(int i, int j);

// True when the short ray (origin, unit direction, 0.05 m long) meets triangle a, b, c
// (with a small tolerance at the edges) and the direction meets the triangle's plane
// at more than about 57 degrees from parallel.
bool rayHitsFacingTriangle(const Vec3& direction, const Vec3& origin, const Vec3& a, const Vec3& b, const Vec3& c);

}  // namespace korvale
