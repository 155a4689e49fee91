#pragma once

#include <cstdint>
#include <vector>

#include "world/points_of_interest.h"

namespace korvale {

// A boulder scattered on the 16 m boulder grid; recomputed on every query.
struct Boulder {
    double x = 0.0, y = 0.0, z = 0.0;              // world metres; y is the base height
    double sizeX = 0.0, sizeY = 0.0, sizeZ = 0.0;  // metres
    uint32_t shapeSeed = 0;                        // generator state after the draw, for the mesh shape
    bool operator==(const Boulder&) const = default;
};

// Edge of a boulder grid cell, metres; cell (cx, cz) is centred on (16 cx, 16 cz).
constexpr double boulderCellSize = 16.0;

// The 0, 1 or 2 boulders of a grid cell: the first within 7 m of the cell's centre
// on each axis, kept clear of the camp and of the given sites (the first layout's
// start point too, up to generation 2); the second, when there is one, beside it.
// Reads the world's seed, generator and camp position.
std::vector<Boulder> bouldersInCell(const World& world, int32_t cellX, int32_t cellZ,
                                    const std::vector<PointOfInterest>& sites);

}  // namespace korvale
