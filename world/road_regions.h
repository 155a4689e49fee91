#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "world/vec.h"

namespace korvale {

// Edge of a road region, metres: region (rx, rz) covers [1536 rx, 1536 rx + 1536)
// and likewise in z. Every link belongs to the region at its west or south end.
constexpr double roadRegionSize = 1536.0;
// Edge of the piece grid cells that the ground height query reads, metres.
constexpr double roadPieceCellSize = 64.0;
// Tag of road identities in bits 60..63.
constexpr uint64_t roadTag = 5;

// One point of a road polyline (32 bytes).
struct RoadPoint {
    double x = 0.0, y = 0.0, z = 0.0;  // metres; y is the road's ground height there
    float halfWidth = 0.0f;            // metres from the centre line to the surface edge
    float fade = 0.0f;                 // 0 full surface .. 1 no visible surface
    bool operator==(const RoadPoint&) const = default;
};

// A start or end of a road: a hub, a junction or a site's target point.
struct RoadEnd {
    double x = 0.0, y = 0.0, z = 0.0;  // metres
    uint64_t id = 0;                   // hub, junction or site identity
    bool operator==(const RoadEnd&) const = default;
};

// One routed road, from start to end.
struct RoadPath {
    int32_t mode = 0;       // 0 east link, 1 north link, 2 primary spur, 3..8 secondary spurs
    RoadEnd start;
    RoadEnd end;
    int32_t roadClass = 0;  // 0 main road, 1 primary spur, 2 secondary spur
    std::vector<RoadPoint> points;  // empty when the ends are less than 12 m apart
    bool operator==(const RoadPath&) const = default;
};

// The stored unit of a region: up to 21 consecutive points of one path;
// consecutive segments of a path share their joining point.
struct RoadSegment {
    uint64_t id = 0;  // gridKey(rx, rz) | tag 5 | (128 + 48 mode + index along the path)
    std::vector<RoadPoint> points;  // 2..21 points
    int32_t roadClass = 0;          // copied from the path
    uint64_t startId = 0;           // the path's start and end identities
    uint64_t endId = 0;
    uint64_t pathKey = 0;           // gridKey(rx, rz) | tag 5 | mode
    bool operator==(const RoadSegment&) const = default;
};

// Two consecutive points of a segment: the unit of road coverage.
struct RoadPiece {
    RoadPoint a;
    RoadPoint b;
    bool operator==(const RoadPiece&) const = default;
};

// The generated roads of one 1536 m region; immutable once made and held only
// through shared pointers to const, so holders may keep it after eviction.
struct RoadRegionData {
    uint32_t seed = 0;
    int32_t generation = 0;
    int32_t regionX = 0;
    int32_t regionZ = 0;
    // East link, north link, then spurs, path by path.
    std::vector<RoadSegment> segments;
    // Pieces that may touch each 64 m cell, keyed by (floor(x / 64), floor(z / 64)).
    std::map<std::pair<int32_t, int32_t>, std::vector<RoadPiece>> pieceGrid;
    // The range of the piece grid's keys (min above max when it is empty), so
    // that a cell outside needs no map lookup.
    int32_t pieceCellMinX = 1;
    int32_t pieceCellMaxX = 0;
    int32_t pieceCellMinZ = 1;
    int32_t pieceCellMaxZ = 0;
};

struct RoadHub {
    double x = 0.0, y = 0.0, z = 0.0;  // metres; y is the terrain there
    uint64_t id = 0;                   // gridKey(rx, rz) | 0x50000000000003e8
    bool operator==(const RoadHub&) const = default;
};

// Where a spur leaves the existing roads.
struct RoadJunction {
    Vec3 position;          // a point of an existing road
    Vec3 normal;            // unit, horizontal, towards the target
    float distance = 1e9f;  // metres to the target; 1e9 = no junction
};

// Regions the process-wide cache keeps: 48 for the streaming worker and queries
// away from movers, and room for those the live region prefetchers keep, at least 56
// (14 around each of 4 players): 104 with the least room.
constexpr std::size_t roadRegionBaseCapacity = 48;
constexpr std::size_t roadRegionCacheCapacity = 104;
// Sets the cache's room for prefetched regions: it then keeps roadRegionBaseCapacity
// plus that many, the least recently used going first. Thread-safe.
void setRoadRegionPrefetchRoom(std::size_t regions);

// The region's roads from the process-wide region cache, built on a miss outside
// the cache's lock. Thread-safe; never fails.
std::shared_ptr<const RoadRegionData> roadRegionData(uint32_t seed, int generation, int32_t regionX, int32_t regionZ);

// The region's hub, from this thread's cache of 128 hubs.
RoadHub roadRegionHub(uint32_t seed, int generation, int32_t regionX, int32_t regionZ);

// The interior road point from which a spur to target should leave the paths:
// at least 24 m and at most reach from the target, 100 m inside the region,
// 180 m from every used point and off to the side of the road.
RoadJunction findRoadJunction(const std::vector<RoadPath>& paths, int32_t regionX, int32_t regionZ,
                              const std::vector<Vec3>& usedPoints, float reach, const Vec3& target);

}  // namespace korvale
