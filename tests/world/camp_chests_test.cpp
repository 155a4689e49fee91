/*
 * Tests the plywood chests and crates that a World sets up around its camp: what they hold, where
 * they stand and when they are refused. Each test starts from bareCampWorld, calls World steps and
 * follows the new records from a build to its parts and storages through assemblyId. A step can
 * return true without doing anything, so the tests also copy the world before a call and compare
 * the two as wholes.
 */
#include "world/camp_chests.h"

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/camp_worlds.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// The storage regions that ride on the build.
std::vector<const Storage*> storagesOn(const World& world, int32_t assemblyId)
{
    // The pointers lead into world.storages, so they hold only until that list grows or shrinks.
    std::vector<const Storage*> out;
    for (const Storage& storage : world.storages) {
        if (storage.assemblyId == assemblyId) {
            out.push_back(&storage);
        }
    }
    return out;
}

// Six plywood panels on the build, the first holding the other five.
void expectPlywoodBody(const World& world, int32_t assemblyId)
{
    std::vector<const Part*> panels;
    for (const Part& part : world.parts) {
        if (part.assemblyId == assemblyId) {
            panels.push_back(&part);
        }
    }
    // A failure here ends this helper but not the calling test; it keeps panels[0] below from
    // reading an empty list.
    ASSERT_EQ(panels.size(), 6u);
    // Parent 0 marks the root panel. The other five name its id, so the body is one level deep.
    EXPECT_EQ(panels[0]->parentPartId, 0);
    for (const Part* panel : panels) {
        EXPECT_EQ(panel->kind, kindValue(PartKind::PlywoodPanel));
        EXPECT_FALSE(panel->onJeep);
        if (panel != panels[0]) {
            EXPECT_EQ(panel->parentPartId, panels[0]->id);
        }
    }
}

// Item kind and count of every grid entry, in grid order.
std::vector<std::pair<int32_t, int32_t>> stacks(const Storage& storage)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const InventoryEntry& entry : storage.contents.entries) {
        out.emplace_back(entry.item.kind, entry.item.count);
    }
    return out;
}

TEST(CampChests, WithoutCampEveryStepSucceedsAndAddsNothing)
{
    World world = bareCampWorld();
    world.campEnabled = false;
    // Copied after the flag is cleared, so a difference found later can only come from the four
    // calls.
    const World before = world;
    EXPECT_TRUE(world.addOutfitChest());
    EXPECT_TRUE(world.addStarterCrate());
    EXPECT_TRUE(world.repairStarterCrate());
    EXPECT_TRUE(world.placeWeaponsCrate());
    EXPECT_TRUE(world == before);
}

TEST(CampChests, OutfitChestComesOnceWithOneOfEachGarment)
{
    World world = bareCampWorld();
    ASSERT_TRUE(world.addOutfitChest());
    EXPECT_TRUE(world.outfitChestAdded);
    ASSERT_EQ(world.assemblies.size(), 1u);
    const Assembly& chest = world.assemblies[0];
    expectPlywoodBody(world, chest.id);
    const std::vector<const Storage*> regions = storagesOn(world, chest.id);
    ASSERT_EQ(regions.size(), 1u);
    // At 11 cells to a row, 105 cells make nine full rows with six cells over.
    EXPECT_EQ(regions[0]->contents.cellCount, 105);
    EXPECT_EQ(regions[0]->contents.width, 11);
    std::vector<std::pair<int32_t, int32_t>> garments;
    // The loop runs over raw kind values, so each kind numbered between these two ends must lie in
    // the chest, in ascending order.
    for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
        garments.emplace_back(kind, 1);
    }
    EXPECT_EQ(stacks(*regions[0]), garments);
    // Stands on the terrain, on one of the rings about the point 8 m behind the camp.
    EXPECT_EQ(chest.position.y, static_cast<double>(terrainHeight(world.seed, 4, chest.position.x, chest.position.z)));

    const World once = world;
    // The repeat reports success as well, so true does not tell a caller that a chest was added
    // just now.
    EXPECT_TRUE(world.addOutfitChest());
    EXPECT_TRUE(world == once);
}

TEST(CampChests, LimitsLeaveTheWorldUnchanged)
{
    struct Case { const char* name; void (*change)(World&); bool built; };
    // Six panels numbered from maxRecordId - 6 end at maxRecordId - 1 and are built. From
    // maxRecordId - 5 the last one would take maxRecordId itself, and the whole chest is refused.
    const Case cases[] = {
        {"part ids to spare", [](World& w) { w.nextPartId = maxRecordId - 6; }, true},
        {"part ids spent", [](World& w) { w.nextPartId = maxRecordId - 5; }, false},
        {"build ids spent", [](World& w) { w.nextAssemblyId = maxRecordId + 1; }, false},
        {"build list full", [](World& w) { w.assemblies.resize(maxAssemblies); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = bareCampWorld();
        c.change(world);
        const World before = world;
        EXPECT_EQ(world.addOutfitChest(), c.built);
        // The world may differ only if the chest was built: a refusal must not leave some of the
        // panels or a used-up id behind.
        EXPECT_EQ(world == before, !c.built);
    }
}

TEST(CampChests, WeaponsCrateNeedsFewContainersAndBringsTheDummy)
{
    World crowded = bareCampWorld();
    addSmallStorages(crowded, weaponsCrateStorageLimit + 1);
    const World before = crowded;
    // Too many containers is a refusal and returns false, unlike a missing camp, which counts as
    // success.
    EXPECT_FALSE(crowded.placeWeaponsCrate());
    EXPECT_TRUE(crowded == before);

    World world = bareCampWorld();
    // Exactly the limit still passes, although the crate then brings one more storage of its own.
    addSmallStorages(world, weaponsCrateStorageLimit);
    ASSERT_TRUE(world.placeWeaponsCrate());
    EXPECT_TRUE(world.weaponsCratePlaced);
    ASSERT_EQ(world.assemblies.size(), 1u);
    const Assembly& crate = world.assemblies[0];
    expectPlywoodBody(world, crate.id);
    const std::vector<const Storage*> regions = storagesOn(world, crate.id);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]->contents.cellCount, 50);
    // Entries are compared in grid order, so the six stacks of 24, 144 items of kind 77, must come
    // after the four single items.
    const std::vector<std::pair<int32_t, int32_t>> weapons{{75, 1}, {75, 1}, {76, 1}, {76, 1}, {77, 24},
                                                           {77, 24}, {77, 24}, {77, 24}, {77, 24}, {77, 24}};
    EXPECT_EQ(stacks(*regions[0]), weapons);

    // The dummy is the last part added and belongs to no build, which is why expectPlywoodBody
    // still counts six panels.
    const Part& dummy = world.parts.back();
    EXPECT_EQ(dummy.kind, kindValue(PartKind::PracticeDummy));
    EXPECT_EQ(dummy.assemblyId, 0);
    EXPECT_EQ(dummy.parentPartId, 0);
    const double x = crate.position.x + 2.5;
    const double z = crate.position.z - 1.0;
    EXPECT_EQ(dummy.position.x, x);
    EXPECT_EQ(dummy.position.z, z);
    // The sum is made in float and widened afterwards. Adding in double could round differently
    // and break this exact comparison.
    EXPECT_EQ(dummy.position.y, static_cast<double>(terrainHeight(world.seed, 4, x, z) + 0.925f));

    const World once = world;
    EXPECT_TRUE(world.placeWeaponsCrate());
    EXPECT_TRUE(world == once);
}

TEST(CampChests, StarterCrateGetsItsBodyAroundTheSpares)
{
    World world = bareCampWorld();
    ASSERT_TRUE(world.addStarterCrate());
    ASSERT_EQ(world.storages.size(), 1u);
    const Storage& region = world.storages[0];
    ASSERT_EQ(world.assemblies.size(), 1u);
    EXPECT_EQ(region.assemblyId, world.assemblies[0].id);
    // The centre lies 0.75 m up, half the crate's 1.5 m height, so its underside is level with the
    // camp position.
    const Vec3 centre = world.campPosition + Vec3{5.0, 0.75, 3.0};
    EXPECT_NEAR(world.assemblies[0].position.x, centre.x, 1e-9);
    EXPECT_NEAR(world.assemblies[0].position.y, centre.y, 1e-9);
    EXPECT_NEAR(world.assemblies[0].position.z, centre.z, 1e-9);
    expectPlywoodBody(world, region.assemblyId);
    EXPECT_EQ(region.parentPartId, world.parts[0].id);
    // On a build the corners are relative to the build's centre. The bare region in the next test
    // has the same cube in world coordinates.
    EXPECT_EQ(region.minCorner, (Vec3{-0.75, -0.75, -0.75}));
    EXPECT_EQ(region.maxCorner, (Vec3{0.75, 0.75, 0.75}));
    EXPECT_EQ(region.contents.cellCount, 216);
    const std::vector<std::pair<int32_t, int32_t>> spares{{73, 1}, {73, 1}, {62, 1}, {63, 1}, {63, 1},
                                                          {63, 1}, {63, 1}, {64, 1}, {64, 1}, {64, 1},
                                                          {64, 1}, {65, 1}, {66, 1}};
    EXPECT_EQ(stacks(region), spares);
}

TEST(CampChests, RepairOnlyTakesTheExactBareRegion)
{
    struct Case { const char* name; Vec3 shift; float yaw; bool repaired; };
    // The accepted error lies between 0.0015 m and 0.01 m along an axis, and a region that is
    // turned is left alone even in the right place.
    const Case cases[] = {
        {"in place", {}, 0.0f, true},
        {"within tolerance", {0.0015, 0.0, -0.0015}, 0.0f, true},
        {"displaced 0.01 m", {0.01, 0.0, 0.0}, 0.0f, false},
        {"rotated", {}, 0.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = bareCampWorld();
        Storage region;
        region.id = world.nextStorageId++;
        region.minCorner = world.campPosition + Vec3{4.25, 0.0, 2.25} + c.shift;
        region.maxCorner = world.campPosition + Vec3{5.75, 1.5, 3.75} + c.shift;
        region.contents = gridShapeForCells(216);
        region.yaw = c.yaw;
        world.storages.push_back(region);
        const World before = world;
        // True also comes back for a region that does not fit, so only the comparison below shows
        // whether a repair took place.
        EXPECT_TRUE(world.repairStarterCrate());
        if (!c.repaired) {
            EXPECT_TRUE(world == before);
            continue;
        }
        ASSERT_EQ(world.assemblies.size(), 1u);
        EXPECT_EQ(world.storages[0].assemblyId, world.assemblies[0].id);
        expectPlywoodBody(world, world.assemblies[0].id);
        // The repair puts a body around the region and must not touch what is stored in it.
        EXPECT_EQ(world.storages[0].contents, before.storages[0].contents);
        const World once = world;
        EXPECT_TRUE(world.repairStarterCrate());  // now on its build: nothing more to do
        EXPECT_TRUE(world == once);
    }

    World full = bareCampWorld();
    ASSERT_TRUE(full.addStarterCrate());
    // A fresh Storage sits on no build, so the region counts as bare again and needs six new
    // panels. The ids left from maxRecordId - 5 are one too few, and here that makes the repair
    // return false.
    full.storages[0] = Storage{};
    full.storages[0].id = 1;
    full.storages[0].minCorner = full.campPosition + Vec3{4.25, 0.0, 2.25};
    full.storages[0].maxCorner = full.campPosition + Vec3{5.75, 1.5, 3.75};
    full.storages[0].contents = gridShapeForCells(216);
    full.nextPartId = maxRecordId - 5;
    const World before = full;
    EXPECT_FALSE(full.repairStarterCrate());
    EXPECT_TRUE(full == before);
}

}  // namespace
}  // namespace korvale
