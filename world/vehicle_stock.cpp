/*
 * Furnishes a camp world with its starting vehicles and spares, and finds level ground to stand a
 * vehicle on. World::addInitialStock drives the run: it checks room for the whole stock, then
 * alternates site searches and placements. Each search sees the parts put down before it, so the
 * order of the stages decides where things end up. Content revision 6 adds the reference bus with
 * its loose items, and revision 7 the roadster, its spares crate and the compartment labels. The
 * placing helpers rely on the room check made at the start and test no list limits themselves.
 */
#include "world/vehicle_stock.h"

#include <cmath>
#include <optional>
#include <string>

#include "sim/construction/item_size.h"
#include "sim/construction/part_kind.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"

// The stock is placed on a copy of the World, reserved for its worst case first, and
// kept only when everything due for the content revision stood; a later run retries.
// The bus compartments it labels are found by their part kind, so a loaded older
// world's unnamed chests and furniture stay unnamed.

namespace korvale {
namespace {

// Room the stock of a content revision needs at worst.
struct StockRoom {
    std::size_t parts;
    std::size_t assemblies;
    std::size_t links;
    std::size_t looseItems;
    std::size_t storages;  // with the margin of 4
};

// The figures cover the whole stock of a revision, not one stage, and must grow with anything
// added to it. Revision 6, for example, needs 25 loose items: 3 passenger seats, 18 benches, 2
// chairs and 2 fillers.
StockRoom stockRoom(int32_t contentRevision)
{
    if (contentRevision <= 5) {
        return {108, 2, 8, 3, 0 + 4};
    }
    if (contentRevision == 6) {
        return {300, 3, 16, 25, 4 + 4};
    }
    return {397, 4, 28, 25, 5 + 4};
}

// Subtracting in 64 bits avoids overflowing the counter. With 4 further ids the highest counter
// accepted is 999,999,996, which ends at exactly maxIdCounter.
bool counterLeaves(int32_t counter, std::size_t further)
{
    return counter >= 1 && static_cast<int64_t>(counter) <= maxIdCounter - static_cast<int64_t>(further);
}

bool hasStockRoom(const World& world, const StockRoom& room)
{
    return world.parts.size() + room.parts <= maxParts && world.assemblies.size() + room.assemblies <= maxAssemblies
           && world.mechanicalLinks.size() + room.links <= maxMechanicalLinks
           && world.looseItems.size() + room.looseItems <= maxLooseItems
           && world.storages.size() + room.storages <= maxStorages && counterLeaves(world.nextPartId, room.parts)
           && counterLeaves(world.nextAssemblyId, room.assemblies)
           && counterLeaves(world.nextLooseItemId, room.looseItems)
           && counterLeaves(world.nextStorageId, room.storages);
}

ItemRecord stockItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    return itemMeasurements(item);
}

// The loose items set down beside the reference bus, offsets from its site.
void addReferenceBusLooseItems(World& world, const Vec3& site)
{
    // Two columns of nine benches: j % 2 picks the column and j / 2 the row, so j = 17 lands at
    // (5.5, 3.8) from the site.
    for (int32_t j = 0; j < 18; ++j) {
        addStockLooseItem(world, site, kindValue(ItemKind::BusBench), 4.0 + 1.5 * (j % 2), -3.8 + 0.95 * (j / 2));
    }
    addStockLooseItem(world, site, kindValue(ItemKind::DiningChair), 7.0, -1.9);
    addStockLooseItem(world, site, kindValue(ItemKind::RemoteFuelFiller), 7.0, 0.3);
    addStockLooseItem(world, site, kindValue(ItemKind::DiningChair), 8.5, -1.9);
    addStockLooseItem(world, site, kindValue(ItemKind::RemoteFuelFiller), 7.6, 0.3);
}

// The roadster spares crate beside the roadster's site, labelled and filled; false
// when its storage cannot be made or a spare does not fit.
bool addRoadsterSparesCrate(World& world, const Vec3& site)
{
    static constexpr int32_t spares[] = {
        kindValue(ItemKind::RoadsterBonnet),
        kindValue(ItemKind::RoadsterRightFrontWing),
        kindValue(ItemKind::RoadsterLeftFrontWing),
        kindValue(ItemKind::RoadsterDoor),
        kindValue(ItemKind::RoadsterLeftDoor),
        kindValue(ItemKind::RoadsterRightRearQuarter),
        kindValue(ItemKind::RoadsterLeftRearQuarter),
        kindValue(ItemKind::RoadsterBootLid),
        kindValue(ItemKind::RoadsterTailPanel),
        kindValue(ItemKind::RoadsterWindshield),
        kindValue(ItemKind::RoadsterDashboard),
        kindValue(ItemKind::RoadsterEngine1275),
        kindValue(ItemKind::SpokedRoadWheel),
        kindValue(ItemKind::RoadsterSoftTop),
    };
    Part crate;
    crate.id = world.nextPartId++;
    crate.kind = partKindForItem(kindValue(ItemKind::StorageCrate));
    crate.size = Vec3{2.5, 1.0, 1.8};
    const double x = site.x + 3.2;
    crate.position = Vec3{x, static_cast<double>(world.groundHeight(x, site.z)) + 0.5, site.z};
    world.parts.push_back(crate);
    // Must follow the push and precede the storage calls: they look the crate up by id, and a
    // lookup index built before the push would not know it.
    notePartListChanged(world);
    if (world.ensureFurnitureStorage(crate.id) == 0) {
        return false;
    }
    // Points into world.storages, so it holds only until a storage is added or removed; filling
    // the contents leaves that list alone.
    Storage* storage = world.findStorageOfPart(crate.id);
    if (storage == nullptr) {
        return false;
    }
    storage->name = "Midget body & wire-wheel spares";
    for (const int32_t kind : spares) {
        if (!storage->contents.addItems(stockItem(kind))) {
            return false;
        }
    }
    ItemRecord bearing = stockItem(kindValue(ItemKind::Bearing));
    bearing.sizeX = 0.12f;
    bearing.sizeY = 0.12f;
    bearing.sizeZ = 0.08f;
    return storage->contents.addItems(bearing) && storage->contents.addItems(bearing);
}

bool buildHoldsReferenceFrame(const World& world, int32_t assemblyId)
{
    for (const Part& part : world.parts) {
        if (part.assemblyId == assemblyId && part.kind == kindValue(PartKind::ReferenceBusFrame)) {
            return true;
        }
    }
    return false;
}

// Unnamed bus compartments get their bus's label, each bus type numbered from 1.
void labelBusCompartments(World& world)
{
    // Both counters run across all buses of their type in storage order. Compartments that already
    // have a name are skipped and use up no number.
    int32_t compact = 0;
    int32_t reference = 0;
    for (Storage& storage : world.storages) {
        if (!storage.name.empty() || storage.parentPartId == 0) {
            continue;
        }
        const Part* parent = world.findPart(storage.parentPartId);
        if (parent == nullptr || parent->kind != kindValue(PartKind::BusSkirtCompartment)) {
            continue;
        }
        if (parent->assemblyId != 0 && buildHoldsReferenceFrame(world, parent->assemblyId)) {
            storage.name = "Reference bus compartment " + std::to_string(++reference);
        } else {
            storage.name = "Compact bus compartment " + std::to_string(++compact);
        }
    }
}

}  // namespace

void addStockLooseItem(World& world, const Vec3& reference, int32_t itemKind, double dx, double dz)
{
    LooseItem loose;
    loose.item = stockItem(itemKind);
    const double x = reference.x + dx;
    const double z = reference.z + dz;
    // The position is the item's centre, so half its height lifts it onto the ground, with 2 cm to
    // spare: an item 1 m high is centred 0.52 m up.
    loose.position = Vec3{x, static_cast<double>(world.groundHeight(x, z)) + itemSize(loose.item).y * 0.5 + 0.02, z};
    loose.id = world.nextLooseItemId++;
    loose.resting = true;
    world.looseItems.push_back(loose);
}

std::optional<Vec3> World::findVehicleSite(float yaw, float baseRadius, const Vec3& centre) const
{
    std::optional<Vec3> best;
    float bestSpread = 0.0f;
    // Candidates turn by about 137.5 degrees each and cycle through four distances 7 m apart; a
    // baseRadius of 25 tries 25, 32, 39 and 46 m.
    for (int32_t i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 2.3999631f;
        const float r = static_cast<float>((i % 4) * 7) + baseRadius;
        const double x = centre.x + static_cast<double>(std::cos(a) * r);
        const double z = centre.z + static_cast<double>(std::sin(a) * r);
        if (touchesStructureWalls(x, z, 7.0f)) {
            continue;
        }
        bool nearPart = false;
        // Measures to each part's origin, not its box, and includes the parts of vehicles placed
        // earlier in the same run.
        for (const Part& part : parts) {
            const Vec3 at = partWorldPosition(part);
            if (withinHorizontalRadius(8.0f, at.x, at.z, x, z)) {
                nearPart = true;
                break;
            }
        }
        if (nearPart) {
            continue;
        }
        // Nine samples, three across by three along, turned by yaw. The first one sets both
        // bounds; starting from 0 would make level ground at 12 m look like a 12 m spread.
        float lowest = 0.0f;
        float highest = 0.0f;
        bool first = true;
        for (const double s : {-1.6, 0.0, 1.6}) {
            for (const double l : {-5.5, 0.0, 4.5}) {
                const Vec3 offset = rotateYawPitchRoll(yaw, 0.0f, 0.0f, Vec3{s, 0.0, l});
                const float h = groundHeight(x + offset.x, z + offset.z);
                lowest = first ? h : std::min(lowest, h);
                highest = first ? h : std::max(highest, h);
                first = false;
            }
        }
        const float spread = highest - lowest;
        // The strict comparison keeps the earlier candidate on a tie. No spread is too large, so
        // the best of a steep lot is still returned. Samples from 2.0 to 2.3 m give a spread of
        // 0.3 and a height of 2.3.
        if (!best || spread < bestSpread) {
            best = Vec3{x, static_cast<double>(highest), z};
            bestSpread = spread;
        }
    }
    return best;
}

void World::addInitialStock()
{
    if (!campEnabled || initialStockAdded || parts.size() > vehicleStockPartCeiling
        || !hasStockRoom(*this, stockRoom(contentRevision))) {
        return;
    }
    World stock = *this;
    const std::optional<Vec3> busSite = stock.findVehicleSite(0.0f, 25.0f, campPosition);
    if (!busSite) {
        return;
    }
    stock.spawnCompactBus(0.0f, 88.0f, *busSite);
    // The trailer is the one vehicle that may be left out: without a site for it the run continues
    // and the stock still counts as added.
    if (const std::optional<Vec3> trailerSite = stock.findVehicleSite(0.0f, 15.0f, campPosition)) {
        stock.spawnUtilityTrailer(0.0f, 90.0f, *trailerSite);
    }
    for (int32_t t = 0; t < 3; ++t) {
        LooseItem seat;
        seat.item.kind = kindValue(ItemKind::PassengerSeat);
        seat.item.count = 1;
        seat.item.condition = 100.0f;
        const double x = busSite->x + 3.5;
        const double z = busSite->z - 1.4 + static_cast<double>(0.9f * static_cast<float>(t));
        seat.position = Vec3{x, static_cast<double>(stock.groundHeight(x, z)), z};
        seat.id = stock.nextLooseItemId++;
        stock.looseItems.push_back(seat);
    }
    if (contentRevision >= 6) {
        const std::optional<Vec3> referenceSite = stock.findVehicleSite(0.0f, 38.0f, campPosition);
        if (!referenceSite) {
            return;
        }
        stock.spawnReferenceBus(0.0f, 100.0f, *referenceSite);
        addReferenceBusLooseItems(stock, *referenceSite);
    }
    if (contentRevision >= 7) {
        // The order of the tests matters: the roadster needs a site, and the crate is tried only
        // once the roadster stands. Any failure here also discards the buses already placed on the
        // copy.
        const std::optional<Vec3> roadsterSite = stock.findVehicleSite(0.0f, 18.0f, campPosition);
        if (!roadsterSite || stock.spawnRoadster(0.0f, 100.0f, *roadsterSite) == 0
            || !addRoadsterSparesCrate(stock, *roadsterSite)) {
            return;
        }
        labelBusCompartments(stock);
    }
    // Set on the copy, so that the flag and the stock reach the real world in the same assignment.
    stock.initialStockAdded = true;
    *this = std::move(stock);
}

}  // namespace korvale
