#pragma once

#include <cstdint>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"
#include "world/finish.h"
#include "world/vec.h"

namespace korvale {

struct World;

// Generated identities carry a tag in bits 60..63; for tags 1 to 3 the low bits
// are gridKey(ix, iz) | index within the grid square. Untagged ids 0..38 name
// the fixed items of the first layout.
constexpr uint64_t siteTag = 1;         // a generated site
constexpr uint64_t itemTag = 2;         // an item or prop
constexpr uint64_t treeTag = 3;         // a tree
constexpr uint64_t droppedItemTag = 4;  // a loose item's id in the low 60 bits
constexpr int identityTagShift = 60;

constexpr uint64_t identityTag(uint64_t id) { return id >> identityTagShift; }
// The id a loose item is listed under among the world's items.
constexpr uint64_t droppedItemIdentity(int32_t looseId)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(looseId)) | (droppedItemTag << identityTagShift);
}

// What a site is. Stored as a plain int32 in `PointOfInterest::kind`. The first four
// are the tile landmarks, 4..8 and 10 come from the 512 m cells, 9 is the basin (cell
// or camp), 11..13 the 1024 m area sites, 14 the small generation-4 tile site.
enum class SiteKind : int32_t {
    FuelStation = 0,
    Diner = 1,
    WaterTower = 2,
    Junkyard = 3,
    Well = 4,
    GabledHouse = 5,
    GeneralStore = 6,
    HoopHouse = 7,
    OpenMetalBuilding = 8,
    Oasis = 9,
    PalletShack = 10,
    LargeMetalShed = 11,
    PorchBuilding = 12,
    LongCounterBuilding = 13,
    TimberHouse = 14,
};

// The int32 stored in `PointOfInterest::kind` for a kind.
constexpr int32_t kindValue(SiteKind kind) { return static_cast<int32_t>(kind); }

// One site, generated (tiles, cells, areas) or fixed (the first layout's landmarks).
struct PointOfInterest {
    int32_t kind = 0;  // a SiteKind
    double x = 0.0, y = 0.0, z = 0.0;  // metres; y is the ground or floor the site was levelled to
    uint64_t id = 0;                   // tag 1; 0 for the fixed landmarks
    bool operator==(const PointOfInterest&) const = default;
};

// An item lying at a generated or fixed place, or a dropped item seen through
// the same queries.
struct WorldItem {
    uint64_t id = 0;                   // tag 2 or 4; 0..38 for the first layout's fixed items
    int32_t partKind = 0;              // building part kind it turns into; 99 none
    double x = 0.0, y = 0.0, z = 0.0;  // metres, centre of the item
    int32_t kind = 0;                  // item kind
    int32_t count = 0;
    bool fixedInPlace = false;         // never picked up automatically
    Vec3f measurements;                // metres; all zero = the kind's default size
    float condition = 100.0f;          // 0..100
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;  // radians
    Finish finish;
    int32_t loadedShells = 0;
    FluidMixture fluid;
    bool operator==(const WorldItem&) const = default;
};

struct WorldTree {
    uint64_t id = 0;                   // tag 3
    double x = 0.0, y = 0.0, z = 0.0;  // metres; y is the ground at the trunk
    float scale = 1.0f;                // size factor
    float yaw = 0.0f;                  // radians
    bool operator==(const WorldTree&) const = default;
};

// Largest radius the feature queries honour, metres.
constexpr float maxFeatureQueryRadius = 1200.0f;

// The within-radius rule of the feature queries: the horizontal distance
// squared is formed in double and compared, rounded to float, against r * r.
inline bool withinHorizontalRadius(float radius, double x, double z, double px, double pz)
{
    const double dx = x - px;
    const double dz = z - pz;
    return radius * radius >= static_cast<float>(dx * dx + dz * dz);
}

// The first layout's four landmarks for generations up to 2, in table order
// (id 0; the start point at height 0, the others on the natural ground at their
// centres); empty from generation 3.
std::vector<PointOfInterest> fixedLandmarks(uint32_t seed, int generation);

// The fixed landmarks and the 256 m tile sites within the radius (clamped to
// 0..1200 m; NaN matches nothing), leaving out suppressed sites and those that
// lose a conflict in this world. Landmarks first, then tile sites in tile order.
std::vector<PointOfInterest> collectPointsOfInterest(const World& world, float radius, const Vec3& position);

// collectPointsOfInterest as a default World with this seed and generation
// would answer it: no suppressed sites and no conflict filtering. The cell
// generator and the conflict test measure their candidates against this.
std::vector<PointOfInterest> referencePointsOfInterest(uint32_t seed, int generation, float radius,
                                                       const Vec3& position);

}  // namespace korvale
