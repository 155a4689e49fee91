/*
 * Sets up a player with nothing in hand and adds builds and parts one at a time. The add functions
 * draw ids from the world's counters and return them, so a build's id can be passed on to
 * addPartAt.
 */
#include "tests/support/placed_part_worlds.h"

#include "sim/construction/part.h"
#include "tests/support/records.h"

namespace korvale {

using test::itemOf;
using test::partOf;

World emptyHandedWorld()
{
    World world;
    world.jeepPresent = false;
    world.playerPosition = {0.0, 0.0, 8.0};
    world.playerYaw = 0.0f;
    // Fresh values clear whatever a default World carries.
    world.hotbar = Hotbar{};
    world.pack = InventoryGrid{};
    return world;
}

int32_t addBuildAt(World& world, const Vec3& origin)
{
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = origin;
    world.assemblies.push_back(build);
    return build.id;
}

int32_t addPartAt(World& world, int32_t kind, int32_t assemblyId, const Vec3& position)
{
    const int32_t id = world.nextPartId++;
    world.parts.push_back(partOf(id, kind, assemblyId, position));
    return id;
}

// Replaces what the slots held, leaving no empty slot and no room on the dry wood stacks.
void fillHeldSlots(World& world)
{
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        // Dry wood stacks to 12.
        world.hotbar[slot] =
            slot <= 3 ? itemOf(kindValue(ItemKind::Hammer)) : itemOf(kindValue(ItemKind::DryWood), 12);
    }
}

}  // namespace korvale
