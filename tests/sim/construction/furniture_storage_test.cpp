/*
 * Exercises the containers that belong to furniture parts: creating them on demand, telling
 * built-in ones from chests that merely hang from a part, finding and removing them, and refusing
 * recovery while something would be lost. A storage is tied to its part through parentPartId, and
 * its region is worked out from the part's kind, size and pose. Garden entries are keyed by part
 * id and go through the same removal and recovery rules. Tests use either a world with one
 * furniture part, id 7, or a furnished world in which the storage of part n has id 100 + n.
 */
#include "sim/construction/furniture_storage.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/garden.h"
#include "sim/construction/part.h"
#include "tests/support/furniture_worlds.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace furnished;

// Returns null when no storage has the id. The pointer goes into world.storages, so it is good
// only until that vector grows or loses an element.
const Storage* storageById(const World& world, int32_t id)
{
    for (const Storage& storage : world.storages) {
        if (storage.id == id) {
            return &storage;
        }
    }
    return nullptr;
}

ItemRecord oneItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    return item;
}

TEST(FurniturePartKind, CoversThePlanterToRegisterAndTheCampFurniture)
{
    for (const int32_t kind : {45, 46, 47, 48, 64, 65, 66, 67}) {
        EXPECT_TRUE(isFurniturePartKind(kind)) << kind;
    }
    // Mostly the neighbours of the accepted ranges, such as 44 and 49 around 45 to 48 and 63 and
    // 68 around 64 to 67, where an off-by-one bound would show.
    for (const int32_t kind : {-1, 0, 41, 44, 49, 63, 68, 98, 99}) {
        EXPECT_FALSE(isFurniturePartKind(kind)) << kind;
    }
}

TEST(EnsureFurnitureStorage, MakesTheContainerInsideEachKind)
{
    // Half extent of a region 6 cm inside each face of a default (single-precision) size.
    auto wall = [](float full) { return static_cast<double>(full) * 0.5 - 0.06; };
    struct Case {
        const char* name;
        int32_t kind;
        Vec3 size;     // zero: the kind's default
        Vec3 offset;   // region centre from the part's centre
        Vec3 half;     // region half extents
        int32_t cells;
    };
    // Offsets with an f suffix keep single-precision rounding for the same reason as wall. The
    // narrow shelving row shows that an explicit size replaces the default: 1.2 * 0.5 - 0.06 =
    // 0.54 across, and the smaller region yields 52 cells, not 84.
    const Case cases[] = {
        {"planter", 45, {}, {0.0, -0.1f, 0.0}, {0.25, 0.0625, 0.25}, 12},
        {"dew collector", 46, {}, {0.0, -0.2f, 0.0}, {0.1875, 0.125, 0.1875}, 12},
        {"register", 48, {}, {0.0, -0.1f, 0.02f}, {0.25, 0.0625, 0.125}, 6},
        {"shelving", 66, {}, {}, {wall(1.8f), wall(1.85f), wall(0.66f)}, 84},
        {"narrow shelving", 66, {1.2, 1.85, 0.66}, {}, {0.54, 0.865, 0.27}, 52},
        {"crate", 67, {}, {}, {0.44, 0.315, 0.315}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = singleFurnitureWorld(c.kind, c.size);
        // An arbitrary counter value, unlike the part's id 7, so the returned id can be seen to
        // come from nextStorageId and not from the part.
        world.nextStorageId = 40;
        ASSERT_EQ(world.ensureFurnitureStorage(7), 40);
        EXPECT_EQ(world.nextStorageId, 41);
        ASSERT_EQ(world.storages.size(), 1u);
        const Storage& storage = world.storages[0];
        EXPECT_EQ(storage.id, 40);
        EXPECT_EQ(storage.parentPartId, 7);
        // The helper puts the part at (10, 2, -5) without rotation, so the region's offset can be
        // added directly here; the next test covers a turned part.
        const Vec3 centre = Vec3{10.0, 2.0, -5.0} + c.offset;
        const Vec3 expected[] = {centre - c.half, centre + c.half};
        const Vec3 actual[] = {storage.minCorner, storage.maxCorner};
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12);
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12);
            EXPECT_NEAR(actual[i].z, expected[i].z, 1e-12);
        }
        // Comparing the whole grid also proves that a new container starts empty and has the
        // standard shape for its cell count.
        EXPECT_EQ(storage.contents, gridShapeForCells(c.cells));
        EXPECT_EQ(storage.contents.cellCount, c.cells);
        EXPECT_TRUE(storage.name.empty());
        EXPECT_TRUE(world.isBuiltInStorage(storage));
    }
}

TEST(EnsureFurnitureStorage, TakesFrameRotationConditionAndPivotFromThePart)
{
    World world = singleFurnitureWorld(48);
    Part& drawerPart = world.parts[0];
    drawerPart.assemblyId = 3;
    drawerPart.yaw = 1.5707964f;  // a quarter turn: the drawer's +z offset points along +x
    drawerPart.condition = 40.0f;
    // Set to false to see it carried over as pivotsWithParent; the jeep crate further down keeps
    // the helper's value and ends up with true.
    drawerPart.onRotatingFace = false;
    ASSERT_NE(world.ensureFurnitureStorage(7), 0);
    const Storage& drawer = world.storages[0];
    EXPECT_EQ(drawer.assemblyId, 3);
    EXPECT_FALSE(drawer.onJeep);
    EXPECT_EQ(drawer.yaw, 1.5707964f);
    EXPECT_EQ(drawer.condition, 40.0f);
    EXPECT_FALSE(drawer.pivotsWithParent);
    // The half extents stay in the region's own axes; only the centre is turned.
    const Vec3 centre = (drawer.minCorner + drawer.maxCorner) * 0.5;
    // The 0.02 offset along the drawer's own z now lies along world x: 10 + 0.02 = 10.02, while z
    // stays at -5. The tolerance is wider than before because the float yaw is only close to a
    // quarter turn.
    EXPECT_NEAR(centre.x, 10.02, 1e-6);
    EXPECT_NEAR(centre.y, 2.0 + static_cast<double>(-0.1f), 1e-9);
    EXPECT_NEAR(centre.z, -5.0, 1e-6);
    // Twice the half extents of the register row, 0.25 and 0.125. Had the corners been turned as
    // well, the x and z lengths would have changed places.
    EXPECT_NEAR(drawer.maxCorner.x - drawer.minCorner.x, 0.5, 1e-12);
    EXPECT_NEAR(drawer.maxCorner.z - drawer.minCorner.z, 0.25, 1e-12);

    World onJeep = singleFurnitureWorld(67);
    onJeep.parts[0].onJeep = true;
    onJeep.parts[0].pitch = 0.3f;
    onJeep.parts[0].roll = -0.2f;
    ASSERT_NE(onJeep.ensureFurnitureStorage(7), 0);
    EXPECT_TRUE(onJeep.storages[0].onJeep);
    EXPECT_EQ(onJeep.storages[0].assemblyId, 0);
    EXPECT_EQ(onJeep.storages[0].pitch, 0.3f);
    EXPECT_EQ(onJeep.storages[0].roll, -0.2f);
    EXPECT_TRUE(onJeep.storages[0].pivotsWithParent);
}

TEST(EnsureFurnitureStorage, ReusesThePartsContainer)
{
    World world = singleFurnitureWorld(67);
    const int32_t first = world.ensureFurnitureStorage(7);
    ASSERT_NE(first, 0);
    const World opened = world;
    EXPECT_EQ(world.ensureFurnitureStorage(7), first);
    // A second call must be a pure lookup: no new record, no id spent, no field refreshed.
    EXPECT_TRUE(world == opened);

    // An existing container is found even when no new one could be made.
    while (world.storages.size() < maxStorages) {
        Storage filler;
        // Ids from 1000 up keep the fillers clear of the first container's id.
        filler.id = static_cast<int32_t>(1000 + world.storages.size());
        world.storages.push_back(filler);
    }
    // A full list and a zero counter would each refuse a new container, so getting the first id
    // back shows that the lookup runs before both checks.
    world.nextStorageId = 0;
    EXPECT_EQ(world.ensureFurnitureStorage(7), first);
}

TEST(EnsureFurnitureStorage, RefusesWithoutAContainerOrRoom)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t partId;
        std::size_t storages;
        int32_t nextStorageId;
        int32_t result;  // 0 refused, else the id expected
    };
    // The limits come in pairs: a full list refuses while one free place succeeds, and a counter
    // of maxRecordId still yields that id while one more is refused. Bedroll, cot and table are
    // furniture kinds, yet they have no container and return 0.
    const Case cases[] = {
        {"missing part", 67, 8, 0, 1, 0},
        {"bedroll", 47, 7, 0, 1, 0},
        {"camp cot", 64, 7, 0, 1, 0},
        {"salvaged table", 65, 7, 0, 1, 0},
        {"plank", 0, 7, 0, 1, 0},
        {"storage list full", 67, 7, maxStorages, 5000, 0},
        {"one storage left", 67, 7, maxStorages - 1, 5000, 5000},
        {"id counter at zero", 67, 7, 0, 0, 0},
        {"id counter spent", 67, 7, 0, maxRecordId + 1, 0},
        {"last id left", 67, 7, 0, maxRecordId, maxRecordId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = singleFurnitureWorld(c.kind);
        while (world.storages.size() < c.storages) {
            Storage filler;
            filler.id = static_cast<int32_t>(1 + world.storages.size());
            world.storages.push_back(filler);
        }
        // Set after the fillers are in, because their ids are assigned by hand and do not move the
        // counter.
        world.nextStorageId = c.nextStorageId;
        const World before = world;
        EXPECT_EQ(world.ensureFurnitureStorage(c.partId), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(world == before);
        } else {
            // On success exactly one record is added, at the end of the list, and it carries the
            // returned id.
            EXPECT_EQ(world.storages.size(), c.storages + 1);
            EXPECT_EQ(world.storages.back().id, c.result);
        }
    }
}

TEST(EnsureFurnitureStorage, RegionsThatMeasureNoCellsStillGetOneAndNeverTurnInsideOut)
{
    struct Case {
        const char* name;
        Vec3 size;
    };
    // A height of 0.1 gives a half extent of 0.1 * 0.5 - 0.06 = -0.01, which unclamped would put
    // the lower corner 0.02 above the upper one. The 16 m crate fails at the other end, yet both
    // still receive a one-cell container.
    const Case cases[] = {
        {"thinner than its walls", {1.0, 0.1, 0.75}},
        {"longer than a region may be", {16.0, 0.75, 0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = singleFurnitureWorld(67, c.size);
        ASSERT_NE(world.ensureFurnitureStorage(7), 0);
        const Storage& storage = world.storages[0];
        EXPECT_EQ(storage.contents, gridShapeForCells(1));
        EXPECT_LE(storage.minCorner.x, storage.maxCorner.x);
        EXPECT_LE(storage.minCorner.y, storage.maxCorner.y);
        EXPECT_LE(storage.minCorner.z, storage.maxCorner.z);
    }
}

TEST(BuiltInStorage, ContainersOfCompartmentsFurnitureAndSearchedRegisters)
{
    const World world = furnishedWorld();
    struct Case {
        int32_t storageId;
        bool builtIn;
        bool compartment;
    };
    // Built-in and compartment are separate answers: furniture containers are built in without
    // being compartments. Bedroll, table and plank rows hold chests that hang from a part but are
    // not its own, so having a parent is not enough to be built in.
    const Case cases[] = {
        {100 + compartment, true, true},
        {100 + planter, true, false},
        {100 + collector, true, false},
        {100 + cashRegister, true, false},
        {100 + shelving, true, false},
        {100 + crate, true, false},
        {100 + bedroll, false, false},
        {100 + table, false, false},
        {100 + plank, false, false},
        {freeChest, false, false},
        {orphanChest, false, false},
        {registerChest, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storageId);
        const Storage* storage = storageById(world, c.storageId);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(world.isBuiltInStorage(*storage), c.builtIn);
        EXPECT_EQ(world.storagePartOf(*storage), c.compartment);
    }

    // The searched-register rule follows the map, not the record.
    World forgotten = world;
    forgotten.searchedRegisters.clear();
    // The same record was built in a moment ago, when searchedRegisters still had its entry; with
    // the map empty it counts as an ordinary chest.
    EXPECT_FALSE(forgotten.isBuiltInStorage(*storageById(forgotten, registerChest)));
}

TEST(FindStorageOfPart, FirstStorageHangingFromThePart)
{
    World world = furnishedWorld();
    // Relies on the furnished world listing the storages of its parts in id order, so part n sits
    // at index n - 1. It is a copy, not a reference, because the insert below moves the elements.
    Storage second = world.storages[crate - 1];
    second.id = 200;
    world.storages.insert(world.storages.begin(), second);  // now first in the list
    ASSERT_NE(world.findStorageOfPart(crate), nullptr);
    EXPECT_EQ(world.findStorageOfPart(crate)->id, 200);
    EXPECT_EQ(world.findStorageOfPart(planter)->id, 100 + planter);
    // The search goes by parentPartId alone, so the chest is found although no part 42 exists.
    EXPECT_EQ(world.findStorageOfPart(42)->id, orphanChest);
    EXPECT_EQ(world.findStorageOfPart(77), nullptr);
}

TEST(RemoveBuiltInStorages, TakesOnlyBuiltInContainersAndTheGarden)
{
    World world = furnishedWorld();
    Storage spare = world.storages[planter - 1];  // a second built-in container of the planter
    // 113 is the next id after the furnished world's last storage, 112, and the counter is moved
    // on to 114 to stay ahead of it.
    spare.id = 113;
    world.storages.push_back(spare);
    world.nextStorageId = 114;
    // Indexing the map creates the entry when it is absent, which gives three parts a garden so
    // the removal can be seen to touch one of them.
    world.gardens[planter].water = 1.0f;
    world.gardens[collector].dew = 0.5f;
    world.gardens[plank].growth = 2.0f;

    world.removeBuiltInStorages(planter);
    EXPECT_EQ(world.findStorageOfPart(planter), nullptr);
    EXPECT_EQ(world.gardens.count(planter), 0u);
    EXPECT_EQ(world.gardens.count(collector), 1u);
    std::vector<int32_t> ids;
    for (const Storage& storage : world.storages) {
        ids.push_back(storage.id);
    }
    // Both 102, the planter's own container, and the spare 113 are gone, so removal does not stop
    // at the first match. The others keep their order.
    EXPECT_EQ(ids, (std::vector<int32_t>{101, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}));

    // A chest merely hung from a plank stays; the plank's garden entry goes all the same.
    world.removeBuiltInStorages(plank);
    EXPECT_NE(world.findStorageOfPart(plank), nullptr);
    EXPECT_EQ(world.gardens.count(plank), 0u);

    // No part has id 0: chests on the ground and register containers are never taken.
    const World before = world;
    world.removeBuiltInStorages(0);
    EXPECT_TRUE(world == before);
}

TEST(CheckFurnitureRecovery, RefusesWhileTheContainerOrPlanterHoldsSomething)
{
    struct Case {
        const char* name;
        int32_t partId;
        int32_t filledStorage;  // gets one item; 0 none
        float water;            // planter's garden entry, when either is not negative
        float growth;
        const char* refusal;    // nullptr: allowed
    };
    const char* nonEmpty = "Empty the compartment before recovering this item.";
    const char* planted = "Use the connection tool to move the planted container and preserve its growth.";
    // The contents are checked before the garden, as the watered planter with an item shows. For
    // furniture, a filled chest that merely hangs from the part also blocks recovery, as with the
    // bedroll, but a plank with such a chest is allowed, and so is a missing part. Any water or
    // growth above zero counts as planted, even 0.01.
    const Case cases[] = {
        {"empty crate", crate, 0, -1.0f, -1.0f, nullptr},
        {"crate holding an item", crate, 100 + crate, -1.0f, -1.0f, nonEmpty},
        {"register holding an item", cashRegister, 100 + cashRegister, -1.0f, -1.0f, nonEmpty},
        {"bedroll with a filled chest hung from it", bedroll, 100 + bedroll, -1.0f, -1.0f, nonEmpty},
        {"planter without a garden", planter, 0, -1.0f, -1.0f, nullptr},
        {"unplanted planter", planter, 0, 0.0f, 0.0f, nullptr},
        {"watered planter", planter, 0, 0.01f, 0.0f, planted},
        {"grown planter", planter, 0, 0.0f, 0.5f, planted},
        {"watered planter holding an item", planter, 100 + planter, 1.0f, 0.0f, nonEmpty},
        {"plank with a filled chest hung from it", plank, 100 + plank, -1.0f, -1.0f, nullptr},
        {"missing part", 42, orphanChest, -1.0f, -1.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = furnishedWorld();
        if (c.filledStorage != 0) {
            for (Storage& storage : world.storages) {
                if (storage.id == c.filledStorage) {
                    ASSERT_TRUE(storage.contents.addItems(oneItem(91)));  // a tachometer
                }
            }
        }
        // A negative value leaves the planter without an entry, which keeps "no garden" apart from
        // a garden whose water and growth are both 0.
        if (c.water >= 0.0f) {
            world.gardens[planter].water = c.water;
            world.gardens[planter].growth = c.growth;
        }
        // Starts with old text so that an allowed recovery is seen to clear the message, not just
        // leave it alone.
        std::string message = "stale";
        const bool allowed = world.checkFurnitureRecovery(c.partId, message);
        EXPECT_EQ(allowed, c.refusal == nullptr);
        EXPECT_EQ(message, c.refusal == nullptr ? "" : c.refusal);
    }
}

}  // namespace
}  // namespace korvale
