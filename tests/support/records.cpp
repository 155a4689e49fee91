/*
 * Builders that start from a default record and set only the fields passed in. The two add
 * functions also append to the World and return a reference to the stored element, to be used
 * before the next append to the same list.
 */
#include "tests/support/records.h"

#include "world/storage.h"
#include "world/world.h"

namespace korvale::test {

ItemRecord itemOf(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

ItemRecord itemOf(int32_t kind, const FluidMixture& contents)
{
    ItemRecord item = itemOf(kind, 1);
    item.contents = contents;
    return item;
}

Part partOf(int32_t id, int32_t kind, int32_t assemblyId, const Vec3& position)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.assemblyId = assemblyId;
    part.position = position;
    return part;
}

Assembly& addBuild(World& world, int32_t id, const Vec3& position)
{
    Assembly build;
    build.id = id;
    build.position = position;
    world.assemblies.push_back(build);
    // Follows the id just given, not the highest one, so add builds in ascending order: 3 and then
    // 1 would leave 2 here.
    world.nextAssemblyId = id + 1;
    return world.assemblies.back();
}

Storage& addRegion(World& world, int32_t id, const Vec3& minCorner, const Vec3& maxCorner)
{
    Storage storage;
    storage.id = id;
    storage.minCorner = minCorner;
    storage.maxCorner = maxCorner;
    storage.contents = gridShapeForCells(storageRegionCells(minCorner, maxCorner));
    world.storages.push_back(storage);
    world.nextStorageId = id + 1;
    return world.storages.back();
}

}  // namespace korvale::test
