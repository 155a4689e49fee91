/*
 * Sets beds and garden furniture on the open yard, and gives tests short ways to fill and count a
 * part's container. Parts get fixed ids in place of those from groundPart, so the part counter is
 * reset after them. Setup steps that can fail are checked with gtest expectations, so a broken
 * world is reported in the test using it.
 */
#include "tests/support/garden_worlds.h"

#include <tuple>

#include <gtest/gtest.h>

#include "tests/support/building_worlds.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"

namespace korvale {

World bedWorld(int32_t kind)
{
    World world = yardWorld();
    const double x = openGroundX - 8.0;
    const double z = openGroundZ;
    Part bed = groundPart(world, kind, x, z);
    bed.id = bedrig::bed;
    world.parts.push_back(bed);
    world.nextPartId = bedrig::bed + 1;
    // The ground is sampled at the player's own spot, as its height may differ from that under the
    // bed.
    world.playerPosition = {x + 1.5, world.groundHeight(x + 1.5, z), z};
    return world;
}

World gardenWorld()
{
    World world = yardWorld();
    world.timeOfDay = 21.0f;
    world.dayMinutes = 48.0f;
    const double x = openGroundX - 8.0;
    const double z = openGroundZ - 6.0;
    for (const auto& [id, kind, dx] : {std::tuple{gardenrig::planter, 45, 0.0}, std::tuple{gardenrig::collector, 46, 3.0}}) {
        Part part = groundPart(world, kind, x + dx, z);
        part.id = id;
        world.parts.push_back(part);
        world.nextPartId = id + 1;
        // The container is requested by part id, so the part must already be in the list; 0 means
        // none was made.
        EXPECT_NE(world.ensureFurnitureStorage(id), 0);
    }
    world.playerPosition = {x + 1.5, world.groundHeight(x + 1.5, z + 1.0), z + 1.0};
    return world;
}

Storage& partStorage(World& world, int32_t partId)
{
    Storage* storage = world.findStorageOfPart(partId);
    EXPECT_NE(storage, nullptr);
    return *storage;
}

void addWaterBottles(World& world, int32_t partId, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_TRUE(partStorage(world, partId).contents.addItems(test::itemOf(kindValue(ItemKind::WaterBottle))));
    }
}

int32_t bottleCount(World& world, int32_t partId)
{
    int32_t count = 0;
    for (const InventoryEntry& entry : partStorage(world, partId).contents.entries) {
        // Adds up item counts, not entries: a stack of 2 and a single bottle give 3.
        count += entry.item.kind == kindValue(ItemKind::WaterBottle) ? entry.item.count : 0;
    }
    return count;
}

Part& addLoosePart(World& world, int32_t id, int32_t kind, const Vec3& position, const Vec3& size)
{
    Part part = test::partOf(id, kind, 0, position);
    part.size = size;
    world.parts.push_back(part);
    // The counter is set, not raised, so add parts in rising id order: 5 and then 3 would leave it
    // at 4.
    world.nextPartId = id + 1;
    return world.parts.back();
}

}  // namespace korvale
