/*
 * Builds the worlds that loose item tests start from. looseGroundWorld stocks a held slot, the
 * pack and a chest, and the bus and workbench worlds take that world and add their parts to it.
 * Heights come from the terrain through looseGround, so things stand on the ground wherever they
 * are put. Ids are fixed constants, and the matching next-id counters are moved past them so that
 * ids handed out later do not collide.
 */
#include "tests/support/loose_worlds.h"

#include "sim/construction/item_size.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "tests/support/records.h"

namespace korvale {

double looseGround(const World& world, double x, double z)
{
    return static_cast<double>(world.groundHeight(x, z));
}

World looseGroundWorld()
{
    using namespace looserig;
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.playerPosition = {20.0, looseGround(world, 20.0, 20.0), 20.0};
    world.hotbar[heldSlot] = test::itemOf(cannedFood, 5);
    InventoryEntry wood;
    wood.id = packEntry;
    wood.item = test::itemOf(dryWood, 3);
    world.pack.entries.push_back(wood);
    world.pack.nextEntryId = packEntry + 1;

    // The chest is a box 0.5 m on each side centred on (22, 20), with its bottom at the ground
    // height of that centre.
    Storage chestRegion;
    chestRegion.id = chest;
    const double g = looseGround(world, 22.0, 20.0);
    chestRegion.minCorner = {21.75, g, 19.75};
    chestRegion.maxCorner = {22.25, g + 0.5, 20.25};
    // The grid shape replaces the whole contents, so it has to be set before the cans go in.
    chestRegion.contents = gridShapeForCells(8);
    InventoryEntry cans;
    cans.id = chestEntry;
    cans.item = test::itemOf(cannedFood, 2);
    chestRegion.contents.entries.push_back(cans);
    chestRegion.contents.nextEntryId = chestEntry + 1;
    world.storages.push_back(chestRegion);
    world.nextStorageId = chest + 1;
    return world;
}

LooseItem restingItem(const World& world, int32_t id, int32_t kind, double x, double z)
{
    LooseItem item;
    item.id = id;
    item.item = test::itemOf(kind, 1);
    // The position is the centre of the item's box, so it is lifted by half the height: a box 0.2
    // m high has its centre 0.1 m above the ground.
    item.position = {x, looseGround(world, x, z) + itemSize(item.item).y / 2.0, z};
    item.resting = true;
    item.restTimer = 1.5f;
    return item;
}

World busCargoWorld()
{
    using namespace busrig2;
    World world = looseGroundWorld();
    Assembly build;
    build.id = bus;
    build.position = {20.0, looseGround(world, 20.0, 14.0), 14.0};
    build.yaw = 0.3f;
    world.assemblies.push_back(build);
    world.nextAssemblyId = bus + 1;
    // Part positions here are relative to the build, not to the world.
    Part floor = test::partOf(floorPanel, kindValue(PartKind::PlywoodPanel), bus, {0.0, 1.0, 0.0});
    floor.size = {2.0, 0.1, 3.0};
    world.parts.push_back(floor);
    world.parts.push_back(test::partOf(frame, kindValue(PartKind::BusFrame), bus, {0.0, 0.3, -9.0}));
    world.nextPartId = frame + 1;
    return world;
}

Vec3 aboveBusFloor(const World& world, double height)
{
    // Relies on the floor being the first part that busCargoWorld adds. The 0.05 below is half the
    // panel's thickness of 0.1.
    const Part& floor = world.parts.front();
    return world.partWorldPosition(floor) + Vec3{0.0, 0.05 + height, 0.0};
}

World workbenchWorld()
{
    World world = looseGroundWorld();
    // The bench starts without a position because its height above the ground depends on partSize
    // of the bench itself.
    Part bench = test::partOf(1, kindValue(PartKind::WorkbenchHardware), 0, {});
    const double g = looseGround(world, 20.0, 14.0);
    bench.position = {20.0, g + partSize(bench).y / 2.0, 14.0};
    world.parts.push_back(bench);
    world.nextPartId = 2;
    return world;
}

}  // namespace korvale
