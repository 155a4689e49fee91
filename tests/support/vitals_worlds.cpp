/*
 * Builds small worlds holding food, water or a fire pit. Pack entries and the chest are checked
 * against the ids in the header; a mismatch is reported as a test failure, but the caller still
 * gets a world back.
 */
#include "tests/support/vitals_worlds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"

namespace korvale {

using test::itemOf;
using test::partOf;

namespace {

// Open desert away from the origin's camp and the generated sites near it.
constexpr double openX = 60.0;
constexpr double openZ = 60.0;

void addToPack(World& world, const ItemRecord& item, int32_t expectedId)
{
    // Read before the add, since the new entry is expected to take the counter's present value.
    const int32_t id = world.pack.nextEntryId;
    if (!world.pack.addItems(item) || id != expectedId) {
        ADD_FAILURE() << "pack entry " << expectedId << " could not be made";
    }
}

}  // namespace

World pantryWorld()
{
    using namespace vitals;
    World world;
    world.hunger = 50.0f;
    world.thirst = 50.0f;
    // The order of these four calls matters: the entries must come out as ids 1 to 4.
    addToPack(world, itemOf(kindValue(ItemKind::CannedFood), 3), cansEntry);
    addToPack(world, itemOf(kindValue(ItemKind::Tomato), 1), tomatoEntry);
    addToPack(world, itemOf(kindValue(ItemKind::SmallChestHardware), 1), hardwareEntry);
    addToPack(world, itemOf(kindValue(ItemKind::WaterBottle), 1), bottleEntry);
    world.hotbar[canSlot] = itemOf(kindValue(ItemKind::CannedFood), 1);
    world.hotbar[bottleSlot] = itemOf(kindValue(ItemKind::WaterBottle), 1);
    // An empty bottle needs its zero amounts spelled out; the count form used above makes a
    // factory bottle.
    world.hotbar[emptyBottleSlot] =
        itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true});
    return world;
}

World chestWorld(double distance)
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.thirst = 50.0f;
    const double ground = world.groundHeight(openX, openZ);
    std::string message;
    // The conditions short-circuit, so back() is read only once a storage has been added.
    if (!world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {openX - 0.5, ground, openZ - 0.25},
                          {openX + 0.5, ground + 0.5, openZ + 0.25}) ||
        world.storages.back().id != vitals::chest ||
        !world.storages.back().contents.addItems(itemOf(kindValue(ItemKind::WaterBottle), 1))) {
        ADD_FAILURE() << "chest could not be made: " << message;
    }
    // The chest's centre is 0.25 m above the ground; stand level with the ground.
    const double along = std::sqrt(std::max(0.0, distance * distance - 0.0625));
    // For distance 2 the offset is sqrt(4 - 0.0625), about 1.984 m. Below 0.25 m it is clamped to
    // zero and the real distance stays 0.25 m.
    world.playerPosition = {openX + along, ground, openZ};
    return world;
}

World wateredTankWorld(bool blocked)
{
    World world = blocked ? blockedPourWorld() : pourWorld();
    world.thirst = 50.0f;
    // Replaces the tank's whole contents, so the blocked and open variants hold the same water.
    world.findPart(pour::tank)->contents = FluidMixture{20.0f, 0.0f, 0.0f, 0.0f, true};
    return world;
}

World firePitWorld(bool lit)
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = {30.0, world.groundHeight(30.0, 30.0), 30.0};
    build.yaw = 0.6f;
    world.assemblies.push_back(build);
    // The pit sits off the build's origin, so its world position depends on the yaw as well as on
    // the build's position.
    Part pit = partOf(world.nextPartId++, kindValue(PartKind::StoneFirePit), build.id, Vec3{1.0, 0.2, 0.5});
    pit.flags = lit ? 1u : 0u;
    world.parts.push_back(pit);
    return world;
}

}  // namespace korvale
