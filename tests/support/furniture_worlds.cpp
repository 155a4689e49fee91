/*
 * Builds worlds of furniture parts and the chests that belong to them, including chests with no
 * parent, with a missing parent and with a register prop as owner. Ids are fixed by position in
 * the kinds list, so that list must stay in step with the header's constants.
 */
#include "tests/support/furniture_worlds.h"

#include "world/inventory_grid.h"
#include "world/storage.h"

namespace korvale {

namespace {

Storage chestAt(int32_t id, int32_t parentPartId, const Vec3& centre)
{
    Storage chest;
    chest.id = id;
    chest.minCorner = centre - Vec3{0.25, 0.25, 0.25};
    chest.maxCorner = centre + Vec3{0.25, 0.25, 0.25};
    // The grid is sized from the corners: a 0.5 m cube gives 2 cells along each axis, 8 in all.
    chest.contents = gridShapeForCells(storageRegionCells(chest.minCorner, chest.maxCorner));
    chest.parentPartId = parentPartId;
    return chest;
}

}  // namespace

World furnishedWorld()
{
    using namespace furnished;
    World world;
    world.jeepPresent = false;
    const int32_t kinds[] = {41, 45, 46, 48, 66, 67, 47, 65, 0};
    int32_t id = 1;
    for (const int32_t kind : kinds) {
        Part part;
        part.id = id;
        part.kind = kind;
        part.position = Vec3{2.0 * id, 1.0, 0.0};
        world.parts.push_back(part);
        ++id;
    }
    world.nextPartId = id;
    for (const Part& part : world.parts) {
        world.storages.push_back(chestAt(100 + part.id, part.id, part.position));
    }
    world.storages.push_back(chestAt(freeChest, 0, Vec3{0.0, 1.0, 4.0}));
    // Part ids end at 9 and the next is 10, so parent 42 matches nothing.
    world.storages.push_back(chestAt(orphanChest, 42, Vec3{2.0, 1.0, 4.0}));
    world.storages.push_back(chestAt(registerChest, 0, Vec3{4.0, 1.0, 4.0}));
    // The chest has no parent part; this entry is what ties it to the prop.
    world.searchedRegisters[registerProp] = registerChest;
    world.nextStorageId = 113;
    return world;
}

World singleFurnitureWorld(int32_t kind, const Vec3& size)
{
    World world;
    world.jeepPresent = false;
    Part part;
    part.id = 7;
    part.kind = kind;
    part.position = Vec3{10.0, 2.0, -5.0};
    part.size = size;
    world.parts.push_back(part);
    world.nextPartId = 8;
    return world;
}

}  // namespace korvale
