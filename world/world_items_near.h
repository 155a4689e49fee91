#pragma once

#include <vector>

#include "world/vec.h"

namespace korvale {

// Where the player's own things stand, for keeping generated items and trees clear
// of them (World::occupiedSpots). World metres.
struct OccupiedSpots {
    std::vector<Vec3> points;   // part origins and storage centres, in World order
    std::vector<Vec3> beacons;  // radio beacon positions, in World order
    bool operator==(const OccupiedSpots&) const = default;
};

// True when a thing at the point (world metres) stands on an occupied spot: a part or
// storage closer than 1.5 m across and 3 m up or down, or a beacon closer than 1.5 m
// across.
bool touchesOccupiedSpot(const OccupiedSpots& spots, double x, double y, double z);

// The same spots arranged for many tests: the part and storage points sorted by x (those
// with a NaN x apart), the beacons as they are.
struct OccupiedSpotIndex {
    std::vector<Vec3> pointsByX;
    std::vector<Vec3> unsortedPoints;
    std::vector<Vec3> beacons;
};
OccupiedSpotIndex indexOccupiedSpots(const OccupiedSpots& spots);

// touchesOccupiedSpot on the spots the index was made from, answer for answer.
bool touchesOccupiedSpot(const OccupiedSpotIndex& index, double x, double y, double z);

}  // namespace korvale
