// The rules that put a generated pickup in its place. Offsets and constants are
// doubles unless a caller rounds them first; heights are summed left to right in
// double, because a world's pickups must land on the same bits on every machine.

#include "world/pickup_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "save/finish_checks.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/random.h"
#include "world/resource_history.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_props.h"

namespace korvale {

namespace {

// Decides whether a generated pickup shows up in a query and, if so, its id, resting height, turn
// and wear. placeSiteItem holds the main rule; placeStockedItem calls it and then adds condition
// and extra wear, while placePropTopItem shares its box maths but stays off the terrain.
// placeProvision works from a finished id and fixed heights instead. Random draws come from the
// id, in places mixed with the world seed, so repeated queries agree, and the same id is what the
// removal history is asked about.
constexpr uint64_t finishSalt = 0x74b0d1c8d39e25a7ULL;
// Keeps bits 12 to 59: the tag above them is replaced and the 12 bits below are left clear for the
// index.
constexpr uint64_t siteSquareBits = 0x0ffffffffffff000ULL;

// Half extents along the world axes of an item's box turned by yaw, pitch and roll.
Vec3 turnedHalfExtents(const WorldItem& item, float yaw, float pitch, float roll)
{
    ItemRecord record;
    record.kind = item.kind;
    record.count = item.count;
    record.sizeX = item.measurements.x;
    record.sizeY = item.measurements.y;
    record.sizeZ = item.measurements.z;
    const Vec3 size = itemSize(record);
    const Vec3 ax = rotateYawPitchRoll(yaw, pitch, roll, {1.0, 0.0, 0.0});
    const Vec3 ay = rotateYawPitchRoll(yaw, pitch, roll, {0.0, 1.0, 0.0});
    const Vec3 az = rotateYawPitchRoll(yaw, pitch, roll, {0.0, 0.0, 1.0});
    // Each world axis collects the share of all three turned box sides, signs dropped. A box 1 m
    // along x and 0.2 m along z, yawed a quarter turn, has half extents of 0.1 m in x and 0.5 m in
    // z.
    return {
        (std::fabs(ax.x) * size.x + std::fabs(ay.x) * size.y + std::fabs(az.x) * size.z) * 0.5,
        (std::fabs(ax.y) * size.x + std::fabs(ay.y) * size.y + std::fabs(az.y) * size.z) * 0.5,
        (std::fabs(ax.z) * size.x + std::fabs(ay.z) * size.y + std::fabs(az.z) * size.z) * 0.5,
    };
}

}  // namespace

uint64_t pickupSiteBase(const PointOfInterest& site)
{
    return (site.id & siteSquareBits) | (itemTag << identityTagShift);
}

uint32_t pickupFinishSeed(uint32_t seed, uint64_t id)
{
    const uint32_t k = fold32(mix64(id ^ finishSalt ^ (static_cast<uint64_t>(seed) << 32)));
    // placeSiteItem reads a weatherSeed of 0 as "no finish yet", so 0 is kept out of the seeds.
    return k == 0 ? 1u : k;
}

}  // namespace korvale

namespace korvale::detail {

uint64_t sitePropId(const PointOfInterest& site, uint64_t index)
{
    return sitePropBase(site) | index;
}

WorldItem pickupOf(int32_t kind)
{
    WorldItem item;
    item.kind = kind;
    item.count = 1;
    item.partKind = partKindForItem(kind);
    return item;
}

std::optional<WorldItem> placeProvision(const World& world, float radius, const Vec3& position, uint64_t id,
                                        int32_t kind, const Vec3& point)
{
    if (world.isResourceRemoved(id) || !withinHorizontalRadius(radius, point.x, point.z, position.x, position.z)) {
        return std::nullopt;
    }
    const bool canned = kind == kindValue(ItemKind::CannedFood);
    // Standing or lying depends on the id alone; the yaw below also mixes in the world seed.
    const bool lying = frac24(id + 31) > 0.55f;
    // Height of the item's centre above the point, by kind and pose. With 2 mm of clearance added,
    // a standing can on a point at height 10 is centred at 10.062.
    double lift = 0.0;
    if (lying) {
        lift = canned ? 0.0525 : 0.045;
    } else {
        lift = canned ? 0.06 : 0.135;
    }
    WorldItem item = pickupOf(kind);
    item.id = id;
    item.x = point.x;
    item.y = point.y + lift + 0.002;
    item.z = point.z;
    item.pitch = lying ? halfPi : 0.0f;
    item.yaw = frac24(static_cast<uint64_t>(world.seed) ^ id) * twoPi;
    return item;
}

std::optional<WorldItem> placeSiteItem(const PickupSite& at, uint64_t index, bool grounded, float yaw,
                                       float pitch, float roll, WorldItem item, const Vec3& offset)
{
    // The low 12 bits of the base are clear, so the OR acts as an addition for an index up to
    // 4095; a larger one would run into the grid square bits.
    const uint64_t id = at.base | index;
    if (at.world.isResourceRemoved(id)) {
        return std::nullopt;
    }
    const double x = at.site.x + offset.x;
    const double z = at.site.z + offset.z;
    if (!withinHorizontalRadius(at.radius, x, z, at.position.x, at.position.z)) {
        return std::nullopt;
    }
    const Vec3 half = turnedHalfExtents(item, yaw, pitch, roll);
    double ground = at.site.y;
    if (grounded) {
        float highest = -std::numeric_limits<float>::infinity();
        // Samples the corners, edge middles and centre of the turned footprint. Taking the highest
        // keeps the uphill side of the box from sinking into a slope.
        for (double sx : {-half.x, 0.0, half.x}) {
            for (double sz : {-half.z, 0.0, half.z}) {
                highest = std::max(highest, terrainHeight(at.world.seed, at.world.generation, x + sx, z + sz));
            }
        }
        ground = highest;
        // The building's floor area relative to the site. With terrain at 9.8 and the site at 10,
        // an item in here rests on 10.
        const bool insideBuilding = std::fabs(offset.x) < 7.2 && offset.z > -6.2 && offset.z < 4.2;
        if (insideBuilding) {
            ground = std::max(ground, at.site.y);
        }
    }
    item.id = id;
    item.x = x;
    // Adding half the turned height puts the box's underside, not its centre, 4 mm above the
    // surface.
    item.y = ground + offset.y + half.y + 0.004;
    item.z = z;
    item.yaw = yaw;
    item.pitch = pitch;
    item.roll = roll;
    // A finish the caller has already chosen, with a nonzero weatherSeed, is left alone.
    if (itemKindHasFinish(item.kind) && item.finish.weatherSeed == 0) {
        item.finish = weatheredFinish(pickupFinishSeed(at.world.seed, id), 1.0f);
    }
    return item;
}

std::optional<WorldItem> placeStockedItem(const PickupSite& at, uint64_t row, uint64_t specialRow, bool grounded,
                                          float yaw, float pitch, float roll, WorldItem item, const Vec3& offset)
{
    std::optional<WorldItem> placed = placeSiteItem(at, row + 2500, grounded, yaw, pitch, roll, item, offset);
    if (!placed) {
        return placed;
    }
    const uint64_t id = placed->id;
    const uint64_t S = at.world.seed;
    if (itemKindHasCondition(placed->kind)) {
        // Good parts land on 55 to 78, the rest on 8 to 34, so the test against 50 further down
        // tells the two groups apart.
        const bool good = row == specialRow || frac24(id ^ S) < 0.075f;
        placed->condition = good ? static_cast<float>(55 + mix64(id + 9) % 24)
                                 : static_cast<float>(8 + mix64(id + 11) % 27);
    }
    if (itemKindHasFinish(placed->kind)) {
        // Raises wear to a minimum and never lowers it. This has to follow the condition draw; a
        // kind without a condition keeps the caller's value, and pickupOf's 100 gives it the
        // milder 0.4.
        placed->finish.wearA = std::max(placed->finish.wearA, 0.65f);
        placed->finish.wearB = std::max(placed->finish.wearB, placed->condition > 50.0f ? 0.4f : 0.78f);
    }
    return placed;
}

std::optional<WorldItem> placePropTopItem(const PickupSite& at, uint64_t row, float yaw, float pitch,
                                          WorldItem item, const Vec3& offset)
{
    // Rows have to stay below 170: row 170 would give index 2500, the id of stocked row 0.
    const uint64_t id = at.base | (row + 2330);
    if (at.world.isResourceRemoved(id)) {
        return std::nullopt;
    }
    const double x = at.site.x + offset.x;
    const double z = at.site.z + offset.z;
    if (!withinHorizontalRadius(at.radius, x, z, at.position.x, at.position.z)) {
        return std::nullopt;
    }
    // Measured with the same zero roll that is stored below, so the box matches the pose.
    const Vec3 half = turnedHalfExtents(item, yaw, pitch, 0.0f);
    item.id = id;
    item.x = x;
    item.y = at.site.y + offset.y + half.y + 0.004;
    item.z = z;
    item.yaw = yaw;
    item.pitch = pitch;
    item.roll = 0.0f;
    return item;
}

}  // namespace korvale::detail
