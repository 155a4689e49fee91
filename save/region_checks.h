#pragma once

#include "world/vec.h"

namespace korvale {

// True when two axis-aligned boxes, each given by two opposite corners (metres, either
// order), overlap by more than 0.001 m on each of the three axes; touching faces do not.
bool storageRegionsOverlap(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1);

}  // namespace korvale
