/*
 * Places abandoned vehicles at a few kinds of site around a position. A hash of seed and site id
 * yields one number, which decides whether a wreck stands there and is then split into vehicle,
 * heading and condition. The spawning pass checks limits, finds a spot, spawns, and only then
 * records the site id in discoveredVehicles, which keeps later passes from spawning there again.
 */
#include "world/roadside_wrecks.h"

#include <optional>

#include "world/points_of_interest.h"
#include "world/vehicle_stock.h"
#include "world/world.h"

// Each site is decided once, from the seed and its identity alone, so clients and the
// server agree. A site whose surroundings offer no vehicle spot stays undecided and is
// tried again on a later pass. Cheap tests run first: the pass runs on every 64 m
// square the client enters.

namespace korvale {
namespace {

// Room reserved before spawning; the bus figures also serve for the reference bus.
constexpr std::size_t compactBusParts = 96;
constexpr std::size_t compactBusLinks = 8;
constexpr std::size_t trailerParts = 12;

bool isWreckSiteKind(int32_t kind)
{
    return kind == kindValue(SiteKind::FuelStation) || kind == kindValue(SiteKind::Junkyard) ||
           kind == kindValue(SiteKind::OpenMetalBuilding) || kind == kindValue(SiteKind::LargeMetalShed);
}

// With last set to maxIdCounter - n, n ids can be taken and the counter still ends no higher than
// maxIdCounter.
bool idInRange(int32_t counter, int64_t last)
{
    return counter >= 1 && counter <= last;
}

}  // namespace

uint32_t roadsideWreckValue(uint32_t seed, uint64_t siteId)
{
    uint64_t z = siteId ^ 0x74b0d1c8d3e82ea2ULL ^ (static_cast<uint64_t>(seed) << 32);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z = z ^ (z >> 31);
    const uint32_t v = static_cast<uint32_t>(z) ^ static_cast<uint32_t>(z >> 32);
    // Zero would pass as a multiple of both 5 and 3 and place a bus; 1 places nothing.
    return v == 0 ? 1u : v;
}

// Value 65550, a multiple of 5 and 3, gives a compact bus with yaw 0.256 (65550 >> 8 is 256),
// condition 36 (1 + 35) and, as bit 24 is clear, a reference bus allowed.
RoadsideWreck roadsideWreckOf(uint32_t value)
{
    RoadsideWreck wreck;
    wreck.compactBus = value % 3 == 0;
    wreck.yaw = static_cast<float>((value >> 8) % 6283) * 0.001f;
    wreck.condition = static_cast<float>(((value >> 16) % 51) + 35);
    wreck.referenceBusAllowed = (value & (1u << 24)) == 0;
    return wreck;
}

void World::spawnRoadsideWrecks(const Vec3& position)
{
    if (parts.size() > vehicleStockPartCeiling || discoveredVehicles.size() >= maxDiscoveredVehicles) {
        return;
    }
    for (const PointOfInterest& site : pointsOfInterestNear(roadsideWreckRadius, position)) {
        if (!isWreckSiteKind(site.kind)) {
            continue;
        }
        const uint32_t value = roadsideWreckValue(seed, site.id);
        if (value % 5 != 0 || discoveredVehicles.count(site.id) != 0) {
            continue;
        }
        const RoadsideWreck wreck = roadsideWreckOf(value);
        const std::size_t furtherParts = wreck.compactBus ? compactBusParts : trailerParts;
        const std::size_t furtherLinks = wreck.compactBus ? compactBusLinks : 0;
        if (parts.size() + furtherParts > maxParts || assemblies.size() + 1 > maxAssemblies
            || mechanicalLinks.size() + furtherLinks > maxMechanicalLinks || looseItems.size() > maxLooseItems
            || !idInRange(nextPartId, maxIdCounter - static_cast<int64_t>(furtherParts))
            || !idInRange(nextAssemblyId, maxIdCounter - 1) || !idInRange(nextLooseItemId, maxIdCounter)) {
            // Goes on instead of returning, since a later site may want a trailer, which needs 12
            // parts where a bus needs 96.
            continue;
        }
        const Vec3 centre{site.x, site.y, site.z};
        const std::optional<Vec3> spot = findVehicleSite(wreck.yaw, 25.0f, centre);
        if (!spot) {
            continue;
        }
        if (!wreck.compactBus) {
            spawnUtilityTrailer(wreck.yaw, wreck.condition, *spot);
        } else {
            spawnCompactBus(wreck.yaw, wreck.condition, *spot);
            // The first bus has used up room, so the limits are tested again. If this fails, the
            // site is still recorded below and gets no second bus later.
            if (wreck.referenceBusAllowed && contentRevision >= 6 && parts.size() + compactBusParts <= maxParts
                && assemblies.size() + 1 <= maxAssemblies && mechanicalLinks.size() + compactBusLinks <= maxMechanicalLinks
                && looseItems.size() <= maxLooseItems
                && idInRange(nextPartId, maxIdCounter - static_cast<int64_t>(compactBusParts))
                && idInRange(nextAssemblyId, maxIdCounter - 1) && idInRange(nextLooseItemId, maxIdCounter)) {
                if (const std::optional<Vec3> beside = findVehicleSite(wreck.yaw, 42.0f, centre)) {
                    spawnReferenceBus(wreck.yaw, wreck.condition, *beside);
                }
            }
        }
        discoveredVehicles.insert(site.id);
        // The spawns above may have crossed a ceiling that was tested only on entry.
        if (parts.size() > vehicleStockPartCeiling || discoveredVehicles.size() >= maxDiscoveredVehicles) {
            return;
        }
    }
}

}  // namespace korvale
