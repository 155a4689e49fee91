#pragma once

#include <memory>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;
struct WorldItem;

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

// World::worldItemsNear without its dropped items, which stand between the two lists;
// from this thread's keeper, which holds them for as long as every World field they read
// stays bit for bit the same. The lists never change once handed out.
struct KeptWorldItems {
    std::shared_ptr<const std::vector<WorldItem>> before;  // the first layout's items
    std::shared_ptr<const std::vector<WorldItem>> after;   // camp stock, landmarks, tiles, pickups
};
KeptWorldItems worldItemsBesidesDropped(const World& world, float radius, const Vec3& position);

// The occupied-spot index that worldItemsBesidesDropped reads for the World as it
// stands, from this thread's keeper.
std::shared_ptr<const OccupiedSpotIndex> keptOccupiedSpotIndex(const World& world);

// worldItemsBesidesDropped with the index taken by keptOccupiedSpotIndex, for several
// queries between which the World's parts, storages, beacons, builds and jeep stay put.
KeptWorldItems worldItemsBesidesDropped(const World& world, float radius, const Vec3& position,
                                        std::shared_ptr<const OccupiedSpotIndex> spots);

// World::worldItemsNear worked out afresh, with nothing kept.
std::vector<WorldItem> worldItemsNearUnkept(const World& world, float radius, const Vec3& position);

}  // namespace korvale
