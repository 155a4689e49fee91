/*
 * Makes a World emptied of jeep, parts, builds and storages, then fills it with box-shaped bodies,
 * either builds or free-standing panels. The add functions write to the lists directly and then
 * call notePartListChanged, so that call must stay after the last append.
 */
#include "tests/support/contact_worlds.h"

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/records.h"

namespace korvale {

World emptyContactWorld()
{
    World world;
    world.jeepPresent = false;
    world.parts.clear();
    world.assemblies.clear();
    world.storages.clear();
    return world;
}

int32_t addBoxBuild(World& world, const Vec3& position, const Vec3& size, bool awake, bool wheeled)
{
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = position;
    build.simulated = awake;
    world.assemblies.push_back(build);
    // The zero offset centres the panel on the build's origin, so position is also the middle of
    // the box.
    Part panel = test::partOf(world.nextPartId++, kindValue(PartKind::PlywoodPanel), build.id, {});
    panel.size = size;
    world.parts.push_back(panel);
    if (wheeled) {
        Part wheel = test::partOf(world.nextPartId++, kindValue(PartKind::Wheel), build.id, {});
        // The wheel shares the panel's centre, so it stays inside while the panel measures at
        // least 0.2 by 0.4 by 0.4 m.
        wheel.size = {0.2, 0.4, 0.4};
        world.parts.push_back(wheel);
    }
    notePartListChanged(world);
    return build.id;
}

int32_t addFreePanel(World& world, const Vec3& position, const Vec3& size)
{
    Part panel = test::partOf(world.nextPartId++, kindValue(PartKind::PlywoodPanel), 0, position);
    panel.size = size;
    world.parts.push_back(panel);
    notePartListChanged(world);
    return panel.id;
}

}  // namespace korvale
