// Each chest is a build of six plywood panels around a storage region. The adders look
// for a free spot ring by ring, then build everything on a copy of the World and keep
// it only when every step worked, so a failed attempt can simply run again later. The
// starter crate is the exception: old saves hold it as a bare ground region, so its
// body is added in place by a repair that also serves new worlds.

#include "world/camp_chests.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Builds three stocked chests around the camp, each a set of six plywood panels on its own
// assembly with a storage region in the hollow. Static tables give the panel and region boxes,
// item lists give the stock, and appendChestBody turns a table into parts. The outfit chest and
// the weapons crate search for a spot and go through buildChest, while the starter crate begins as
// a region at a fixed offset and gets its panels from repairStarterCrate. The World methods check
// part, assembly and id limits first, because appendChestBody checks none.
constexpr float pi = 3.14159265358979f;

struct Panel {
    Vec3 position;  // metres, in the chest's build frame
    Vec3 size;      // full extents, metres
};

// Panel order matters: entry 0 becomes the root part and the other five hang from it. The storage
// box is the hollow between the panels, so the two must change together. In the outfit chest the
// wall at x -0.8125 is 0.125 thick, which puts its inner face at -0.75, the same as storageMin.x.
struct ChestShape {
    std::array<Panel, 6> panels;
    Vec3 storageMin;
    Vec3 storageMax;
    Vec3 attachPoint;  // where the five walls meet the first panel
};

const ChestShape& outfitChestShape()
{
    static const ChestShape shape{
        {{{{0, 0.0625, 0}, {1.75, 0.125, 1.5}},
          {{0, 1.0625, 0}, {1.75, 0.125, 1.5}},
          {{-0.8125, 0.5625, 0}, {0.125, 0.875, 1.5}},
          {{0.8125, 0.5625, 0}, {0.125, 0.875, 1.5}},
          {{0, 0.5625, -0.6875}, {1.5, 0.875, 0.125}},
          {{0, 0.5625, 0.6875}, {1.5, 0.875, 0.125}}}},
        {-0.75, 0.125, -0.625},
        {0.75, 1.0, 0.625},
        {0, 0.125, 0},
    };
    return shape;
}

// The origin is the centre of the hollow here, not the ground, because repairStarterCrate sets
// this body around the centre of an existing region. The hollow is a 1.5 m cube, the extent that
// repair looks for.
const ChestShape& starterCrateShape()
{
    static const ChestShape shape{
        {{{{0, -0.8125, 0}, {1.75, 0.125, 1.75}},
          {{0, 0.8125, 0}, {1.75, 0.125, 1.75}},
          {{-0.8125, 0, 0}, {0.125, 1.5, 1.75}},
          {{0.8125, 0, 0}, {0.125, 1.5, 1.75}},
          {{0, 0, -0.8125}, {1.5, 1.5, 0.125}},
          {{0, 0, 0.8125}, {1.5, 1.5, 0.125}}}},
        {-0.75, -0.75, -0.75},
        {0.75, 0.75, 0.75},
        {0, -0.75, 0},
    };
    return shape;
}

// The origin is on the ground, as for the outfit chest. The hollow is 1.25 by 0.625 by 1.0 m.
const ChestShape& weaponsCrateShape()
{
    static const ChestShape shape{
        {{{{0, 0.0625, 0}, {1.5, 0.125, 1.25}},
          {{0, 0.8125, 0}, {1.5, 0.125, 1.25}},
          {{-0.6875, 0.4375, 0}, {0.125, 0.625, 1.25}},
          {{0.6875, 0.4375, 0}, {0.125, 0.625, 1.25}},
          {{0, 0.4375, -0.5625}, {1.25, 0.625, 0.125}},
          {{0, 0.4375, 0.5625}, {1.25, 0.625, 0.125}}}},
        {-0.625, 0.125, -0.5},
        {0.625, 0.75, 0.5},
        {0, 0.125, 0},
    };
    return shape;
}

ItemRecord stack(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = 100.0f;
    return item;
}

std::vector<ItemRecord> outfitChestItems()
{
    std::vector<ItemRecord> items;
    // One of each garment, cap to scarf: the garments are numbered in a row.
    for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
        items.push_back(stack(kind, 1));
    }
    return items;
}

std::vector<ItemRecord> starterCrateItems()
{
    std::vector<ItemRecord> items{stack(kindValue(ItemKind::BusWheelArch), 1),
                                  stack(kindValue(ItemKind::BusWheelArch), 1),
                                  stack(kindValue(ItemKind::DieselEngine5900), 1)};
    for (int i = 0; i < 4; ++i) {
        items.push_back(stack(kindValue(ItemKind::BusSkirtCompartment), 1));
    }
    for (int i = 0; i < 4; ++i) {
        items.push_back(stack(kindValue(ItemKind::BusCompartmentDoor), 1));
    }
    items.push_back(stack(kindValue(ItemKind::Speedometer), 1));
    items.push_back(stack(kindValue(ItemKind::FuelGauge), 1));
    return items;
}

// The shells go in as six stacks of 24, 144 in all, so with the four weapons the grid must take
// ten stacks.
std::vector<ItemRecord> weaponsCrateItems()
{
    std::vector<ItemRecord> items{stack(kindValue(ItemKind::Machete), 1), stack(kindValue(ItemKind::Machete), 1),
                                  stack(kindValue(ItemKind::PumpShotgun), 1),
                                  stack(kindValue(ItemKind::PumpShotgun), 1)};
    for (int i = 0; i < 6; ++i) {
        items.push_back(stack(kindValue(ItemKind::BuckshotShells), 24));
    }
    return items;
}

// Stops at the first item that does not go in and leaves the earlier ones in the grid, so after a
// false the caller must drop that grid.
bool fillGrid(InventoryGrid& grid, const std::vector<ItemRecord>& items)
{
    for (const ItemRecord& item : items) {
        if (!grid.addItems(item)) {
            return false;
        }
    }
    return true;
}

// Appends the build at origin and its six panels; the caller has checked the limits.
// Returns the first panel's id.
int32_t appendChestBody(World& world, const ChestShape& shape, const Vec3& origin, int32_t& assemblyId)
{
    std::string message;
    createAssembly(world, assemblyId, message, origin);
    const int32_t plywood = partKindForItem(kindValue(ItemKind::PlywoodPanel));
    int32_t firstPanel = 0;
    for (const Panel& panel : shape.panels) {
        Part part;
        part.id = world.nextPartId++;
        part.kind = plywood;
        // Panel positions stay in the build's frame. Only the assembly is given the origin.
        part.position = panel.position;
        part.size = panel.size;
        part.assemblyId = assemblyId;
        // A firstPanel of 0 means no panel yet, so part ids must start above 0. The first panel
        // keeps no parent, and the five after it join to it.
        if (firstPanel == 0) {
            firstPanel = part.id;
        } else {
            part.parentPartId = firstPanel;
            part.attachPoint = shape.attachPoint;
        }
        world.parts.push_back(part);
    }
    notePartListChanged(world);
    return firstPanel;
}

// Builds a chest with its region and contents at origin on a copy; false, nothing kept,
// when the region or an item cannot be added.
bool buildChest(World& world, const ChestShape& shape, const Vec3& origin, const std::vector<ItemRecord>& items,
                World& out)
{
    // The copy is overwritten even when the call fails and may then hold panels without a region
    // or with only some of the items, so callers pass a scratch World and drop it on false.
    out = world;
    int32_t assemblyId = 0;
    appendChestBody(out, shape, origin, assemblyId);
    std::string message;
    if (!out.addStorage(false, message, assemblyId, 0.0f, 0.0f, 0.0f, shape.storageMin, shape.storageMax)) {
        return false;
    }
    // Relies on addStorage having appended the new region at the end of the list.
    return fillGrid(out.storages.back().contents, items);
}

// Tests each axis by itself, so the zone is a cube of half side reach, not a sphere.
bool withinBox(const Vec3& a, const Vec3& b, double reach)
{
    return std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach && std::fabs(a.z - b.z) <= reach;
}

double distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Radius of the sphere that encloses a box however it is turned. A panel of 1.75 by 0.125 by 1.5 m
// gives about 1.15 m.
double halfDiagonal(const Vec3& size)
{
    return 0.5 * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
}

bool nearlyEqual(double a, double b, float tolerance)
{
    return std::fabs(static_cast<float>(a) - static_cast<float>(b)) <= tolerance;
}

}  // namespace

// True means nothing is left to do: the camp is off, the chest was added before, or it has just
// been built. False leaves this World unchanged.
bool World::addOutfitChest()
{
    if (!campEnabled || outfitChestAdded) {
        return true;
    }
    // Leaves room for six panels and one assembly. There is no storage limit here; a refused
    // region shows up as a false from buildChest.
    if (parts.size() > maxParts - 6 || assemblies.size() > maxAssemblies - 1 || nextPartId > maxRecordId - 6
        || nextAssemblyId > maxRecordId) {
        return false;
    }
    const Vec3 beside{campPosition.x, campPosition.y, campPosition.z + 8.0};
    // One query serves all spots: the widest ring is 15 m and the clearance 3 m, so an item that
    // blocks a spot is at most 18 m from the centre horizontally.
    const std::vector<WorldItem> items = worldItemsNear(30.0f, beside);
    for (int k = 0; k <= 4; ++k) {
        const float radius = 7.0f + 2.0f * static_cast<float>(k);
        for (int i = 0; i < 12; ++i) {
            // Twelve spots 30 degrees apart, starting at 135 degrees, on rings of 7, 9, 11, 13 and
            // 15 m. The first spot is about 4.95 m towards -x and 12.95 m towards +z from the
            // camp.
            const float a = static_cast<float>(i) * pi / 6.0f + 3.0f * pi / 4.0f;
            const double x = campPosition.x + static_cast<double>(std::cos(a) * radius);
            const double z = campPosition.z + 8.0 + static_cast<double>(std::sin(a) * radius);
            const Vec3 spot{x, static_cast<double>(terrainHeight(seed, generation, x, z)), z};
            if (touchesStructureWalls(x, z, 1.2f)) {
                continue;
            }
            bool clear = true;
            for (const WorldItem& item : items) {
                if (withinHorizontalRadius(3.0f, item.x, item.z, x, z)) {
                    clear = false;
                    break;
                }
            }
            for (std::size_t p = 0; clear && p < parts.size(); ++p) {
                // The clearance grows with the part: a plywood panel with a half diagonal of 1.15
                // m must be about 2.25 m away, centre to spot.
                clear = distance(partWorldPosition(parts[p]), spot) >= halfDiagonal(partSize(parts[p])) + 1.1;
            }
            for (std::size_t s = 0; clear && s < storages.size(); ++s) {
                const Storage& storage = storages[s];
                const Vec3 centre = storagePointToWorld(storage, (storage.minCorner + storage.maxCorner) * 0.5);
                clear = distance(centre, spot) > 2.3;
            }
            if (clear && jeepPresent && distance(jeepPosition, spot) <= 3.0) {
                clear = false;
            }
            if (!clear) {
                continue;
            }
            World next;
            // A failed build ends the call without trying the later spots.
            if (!buildChest(*this, outfitChestShape(), spot, outfitChestItems(), next)) {
                return false;
            }
            // Set on the copy, so the flag and the chest take effect together.
            next.outfitChestAdded = true;
            *this = std::move(next);
            return true;
        }
    }
    return false;
}

// Keeps no flag of its own: each successful call with the camp enabled adds another crate.
bool World::addStarterCrate()
{
    if (!campEnabled) {
        return true;
    }
    if (storages.size() > maxStorages - 1 || nextStorageId < 1 || nextStorageId > maxRecordId) {
        return false;
    }
    Storage region;
    region.id = nextStorageId;
    // These corners must give the centre and extent repairStarterCrate expects: 4.25 to 5.75 has
    // its middle at 5.0, 0 to 1.5 at 0.75 and 2.25 to 3.75 at 3.0, each 1.5 m long.
    region.minCorner = {campPosition.x + 4.25, campPosition.y, campPosition.z + 2.25};
    region.maxCorner = {campPosition.x + 5.75, campPosition.y + 1.5, campPosition.z + 3.75};
    // The grid takes its shape from the region's size and must have it before the items go in.
    region.contents = gridShapeForCells(storageRegionCells(region.minCorner, region.maxCorner));
    if (!fillGrid(region.contents, starterCrateItems())) {
        return false;
    }
    World next = *this;
    ++next.nextStorageId;
    next.storages.push_back(std::move(region));
    // The repair can still fail on the part, assembly or id limits. It runs on the copy, so the
    // new region is then dropped with it.
    if (!next.repairStarterCrate()) {
        return false;
    }
    *this = std::move(next);
    return true;
}

// Finds the crate by its place and size, since a bare region has no other mark. True also covers
// finding none. A repaired region has an assembly id and is skipped next time, so repeated calls
// add no second body.
bool World::repairStarterCrate()
{
    if (!campEnabled) {
        return true;
    }
    const Vec3 expected{campPosition.x + 5.0, campPosition.y + 0.75, campPosition.z + 3.0};
    for (std::size_t i = 0; i < storages.size(); ++i) {
        const Storage& region = storages[i];
        if (region.onJeep || region.assemblyId != 0 || region.parentPartId != 0 || region.yaw != 0.0f
            || region.pitch != 0.0f || region.roll != 0.0f) {
            continue;
        }
        const Vec3 centre = (region.minCorner + region.maxCorner) * 0.5;
        const Vec3 extent = region.maxCorner - region.minCorner;
        if (!nearlyEqual(centre.x, expected.x, 0.002f) || !nearlyEqual(centre.y, expected.y, 0.002f)
            || !nearlyEqual(centre.z, expected.z, 0.002f) || !nearlyEqual(extent.x, 1.5, 0.002f)
            || !nearlyEqual(extent.y, 1.5, 0.002f) || !nearlyEqual(extent.z, 1.5, 0.002f)) {
            continue;
        }
        // Checked only once a region matches and before anything changes, so a full world without
        // a bare crate still succeeds and a refused region stays as it was. The loop goes on after
        // a repair, so each match needs its own check.
        if (parts.size() > maxParts - 6 || assemblies.size() > maxAssemblies - 1 || nextPartId > maxRecordId - 6
            || nextAssemblyId > maxRecordId) {
            return false;
        }
        int32_t assemblyId = 0;
        const int32_t firstPanel = appendChestBody(*this, starterCrateShape(), centre, assemblyId);
        Storage& moved = storages[i];
        // The corners change from world coordinates to the build's frame. The assembly stands at
        // the old centre, so -0.75 to 0.75 around it covers the same space, and the contents are
        // not touched.
        moved.minCorner = starterCrateShape().storageMin;
        moved.maxCorner = starterCrateShape().storageMax;
        moved.assemblyId = assemblyId;
        moved.parentPartId = firstPanel;
    }
    return true;
}

bool World::placeWeaponsCrate()
{
    if (!campEnabled || weaponsCratePlaced) {
        return true;
    }
    // Seven parts are needed, six panels and the practice dummy. The storage test allows at most
    // 31 regions before the crate is added.
    if (parts.size() > maxParts - 7 || storages.size() > weaponsCrateStorageLimit
        || assemblies.size() > maxAssemblies - 1 || nextPartId > maxRecordId - 9 || nextAssemblyId > maxRecordId
        || nextStorageId < 1 || nextStorageId > maxRecordId) {
        return false;
    }
    for (int k = 0; k <= 6; ++k) {
        // Seven rings from 12 to 30 m, 3 m apart, with sixteen spots each. The first spot is 12 m
        // from the camp towards +x.
        const float radius = 12.0f + 3.0f * static_cast<float>(k);
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * pi / 8.0f;
            const double x = campPosition.x + static_cast<double>(std::cos(a) * radius);
            const double z = campPosition.z + static_cast<double>(std::sin(a) * radius);
            const float h = terrainHeight(seed, generation, x, z);
            const Vec3 ground{x, static_cast<double>(h), z};
            const Vec3 above{x, static_cast<double>(h) + 1.0, z};
            if (touchesStructureWalls(x, z, 3.0f)) {
                continue;
            }
            bool clear = true;
            for (std::size_t l = 0; clear && l < looseItems.size(); ++l) {
                clear = !withinBox(looseItems[l].position, above, halfDiagonal(itemSize(looseItems[l].item)) + 3.0);
            }
            for (std::size_t b = 0; clear && b < beacons.size(); ++b) {
                clear = !withinBox(radioBeaconPosition(beacons[b]), ground, 3.5);
            }
            // The collider query comes last and runs only for spots that passed the other tests.
            if (!clear || !collidersNear(3.0f, above).empty()) {
                continue;
            }
            World next;
            if (!buildChest(*this, weaponsCrateShape(), ground, weaponsCrateItems(), next)) {
                return false;
            }
            Part dummy;
            dummy.id = next.nextPartId++;
            dummy.kind = partKindForItem(kindValue(ItemKind::PracticeDummy));
            const double dx = x + 2.5;
            const double dz = z - 1.0;
            // The dummy gets its own terrain height because the ground may slope between it and
            // the crate. Its centre is about 2.69 m from the crate's horizontally, within the 3 m
            // searched for colliders.
            dummy.position = {dx, static_cast<double>(terrainHeight(seed, generation, dx, dz) + 0.925f), dz};
            next.parts.push_back(dummy);
            // Needed again, because the dummy joins the list after appendChestBody gave its
            // notice.
            notePartListChanged(next);
            next.weaponsCratePlaced = true;
            *this = std::move(next);
            return true;
        }
    }
    return false;
}

}  // namespace korvale
