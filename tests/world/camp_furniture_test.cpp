/*
 * Tests how a World furnishes its camp and keeps the storages there in order. installCampFurniture
 * adds a cot, two crates and a table once and later only mends the bed claim; arrangeCampCrates
 * names storages by their contents and moves stocked ones into a row 9 m from the camp along x;
 * fixCampCrates brings an old region back into its crate. Most checks compare the world with a
 * copy taken before the call. Both crate calls leave a world with contentRevision 6 as it was.
 */
#include "world/camp_furniture.h"

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/camp_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

std::vector<int32_t> partKinds(const World& world)
{
    std::vector<int32_t> out;
    for (const Part& part : world.parts) {
        out.push_back(part.kind);
    }
    return out;
}

// The midpoint is taken in the region's own frame and then mapped to the world, so it also works
// for a region on a build, whose corners are relative.
Vec3 storageCentre(const World& world, const Storage& storage)
{
    return world.storagePointToWorld(storage, (storage.minCorner + storage.maxCorner) * 0.5);
}

ItemRecord one(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    return item;
}

TEST(CampFurniture, InstalledOnceWithoutTakingABedNobodySet)
{
    World world = bareCampWorld();
    world.installCampFurniture();
    // The order matters as well as the kinds: the checks below and in the next test find the cot
    // at index 0 and the crates at 1 and 2.
    const std::vector<int32_t> kinds{kindValue(PartKind::CampCot), kindValue(PartKind::StorageCrate),
                                     kindValue(PartKind::StorageCrate), kindValue(PartKind::SalvagedTable)};
    EXPECT_EQ(partKinds(world), kinds);
    EXPECT_EQ(world.parts[0].flags, 1u);
    EXPECT_EQ(world.parts[0].position, (world.campPosition + Vec3{0.0, 0.25, 0.0}));
    // The f suffixes are needed. The sizes are floats widened to double, and 1.1f widened is not
    // equal to 1.1.
    EXPECT_EQ(world.parts[1].size, (Vec3{1.1f, 0.72f, 0.85f}));
    ASSERT_EQ(world.storages.size(), 2u);
    EXPECT_EQ(world.storages[0].parentPartId, world.parts[1].id);
    EXPECT_EQ(world.storages[1].parentPartId, world.parts[2].id);
    // The install leaves its mark among the removed resources, which is why a full resource
    // history blocks it in LimitsAddNothing.
    EXPECT_TRUE(world.isResourceRemoved(campFurnitureResourceId));
    // The player had set no bed, so the new cot must not become the respawn point by itself.
    EXPECT_EQ(world.claimedBed, 0);
    EXPECT_FALSE(world.bedSet);

    const World once = world;
    world.installCampFurniture();
    EXPECT_TRUE(world == once);

    World noCamp = bareCampWorld();
    noCamp.campEnabled = false;
    const World before = noCamp;
    noCamp.installCampFurniture();
    EXPECT_TRUE(noCamp == before);
}

TEST(CampFurniture, ASetBedClaimsTheCotAndIsRepairedLater)
{
    World world = bareCampWorld();
    world.bedSet = true;
    world.installCampFurniture();
    // A copy, not a reference, because the cot is erased from the part list further down while its
    // id and position are still compared.
    const Part cot = world.parts[0];
    EXPECT_EQ(world.claimedBed, cot.id);
    EXPECT_EQ(world.bedPosition, (Vec3{world.campPosition.x, world.campPosition.y + 0.412, world.campPosition.z}));

    // A later run adds nothing and only puts the lost claim back on the cot.
    world.claimedBed = 0;
    const std::size_t partCount = world.parts.size();
    world.installCampFurniture();
    EXPECT_EQ(world.parts.size(), partCount);
    EXPECT_EQ(world.claimedBed, cot.id);
    // The repaired spot is expected from partWorldPosition, not from the camp position plus 0.412
    // m as after the first install.
    EXPECT_EQ(world.bedPosition, world.partWorldPosition(cot));

    // Without a cot left the respawn point is dropped.
    world.claimedBed = 0;
    // The cot is the first part installed. No new one replaces it, since the furniture already
    // counts as installed.
    world.parts.erase(world.parts.begin());
    world.installCampFurniture();
    EXPECT_FALSE(world.bedSet);
    EXPECT_EQ(world.claimedBed, 0);
}

TEST(CampFurniture, LimitsAddNothing)
{
    struct Case { const char* name; void (*change)(World&); };
    // The set has four parts, so three free places in the list must refuse all of it, not only the
    // table. The id cases stop eight below maxRecordId, a wider margin than the four parts and two
    // storages need.
    const Case cases[] = {
        {"part list", [](World& w) { w.parts.resize(maxParts - 3); }},
        {"part ids", [](World& w) { w.nextPartId = maxRecordId - 8; }},
        {"storage ids", [](World& w) { w.nextStorageId = maxRecordId - 8; }},
        {"resource history", [](World& w) {
             // Each i gives a different key, so no insert falls on an existing one and the set
             // really reaches maxRemovedResources.
             for (uint64_t i = 0; i < maxRemovedResources; ++i) {
                 w.removedResources.insert((uint64_t{3} << 60) | (uint64_t{0xfff} << 44) | (i << 8));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = bareCampWorld();
        c.change(world);
        const World before = world;
        world.installCampFurniture();
        EXPECT_TRUE(world == before);
    }
}

TEST(CampCrates, StockedChestsAreLabelledAndLinedUp)
{
    World world = bareCampWorld();
    ASSERT_TRUE(world.addOutfitChest());
    ASSERT_TRUE(world.placeWeaponsCrate());
    world.arrangeCampCrates();
    ASSERT_EQ(world.storages.size(), 2u);
    EXPECT_EQ(world.storages[0].name, "Clothing & protection");
    EXPECT_EQ(world.storages[1].name, "Weapons & ammunition");
    const Vec3 first = storageCentre(world, world.storages[0]);
    const Vec3 second = storageCentre(world, world.storages[1]);
    const double rowX = world.campPosition.x - 9.0;
    EXPECT_NEAR(first.x, rowX, 1e-6);
    EXPECT_NEAR(second.x, rowX, 1e-6);
    // Places follow the order of the storages: the outfit chest takes camp z - 7 and the weapons
    // crate, 4 m on, camp z - 3.
    EXPECT_NEAR(first.z, world.campPosition.z - 7.0, 1e-6);
    EXPECT_NEAR(second.z - first.z, 4.0, 1e-6);
    const Storage& s = world.storages[1];
    // The ground is measured at the new place in the row. A region 1 m high would have its centre
    // 0.5 + 0.18 = 0.68 m above it.
    EXPECT_NEAR(second.y, world.groundHeight(rowX, second.z) + (s.maxCorner.y - s.minCorner.y) / 2.0 + 0.18, 1e-6);

    World old = bareCampWorld();
    ASSERT_TRUE(old.addOutfitChest());
    old.contentRevision = 6;
    const World before = old;
    old.arrangeCampCrates();
    EXPECT_TRUE(old == before);
}

TEST(CampCrates, LabelsFollowTheContents)
{
    World world = bareCampWorld();
    addSmallStorages(world, 3);  // empty
    Part table;
    table.id = world.nextPartId++;
    table.kind = kindValue(PartKind::SalvagedTable);
    table.position = world.campPosition + Vec3{30.0, 0.0, 0.0};
    world.parts.push_back(table);
    // These become storages 3 to 8: number 3 goes to the table, and 4 to 8 take the five lists
    // below in turn.
    addSmallStorages(world, 6);
    world.storages[3].parentPartId = table.id;
    // The mixed lists show which kind decides the label. Kind 87 prevails over 76, 76 over 30, and
    // 30 over 62, which names the storage only when it is alone.
    const std::vector<std::vector<int32_t>> contents{{76, 87}, {30, 76}, {62, 30}, {62}, {4}};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        Storage& storage = world.storages[4 + i];
        storage.maxCorner = storage.minCorner + Vec3{1.0, 1.0, 1.0};
        // The grid is made anew for the larger box. This has to come before addItems, because the
        // assignment replaces the whole contents.
        storage.contents = gridShapeForCells(storageRegionCells(storage.minCorner, storage.maxCorner));
        for (int32_t kind : contents[i]) {
            ASSERT_TRUE(storage.contents.addItems(one(kind)));
        }
    }
    Part holder;  // carries the first stocked region and must move with it
    holder.id = world.nextPartId++;
    holder.kind = kindValue(PartKind::MetalShelving);
    // Half a metre in from the corner of a 1 m box is its centre, so the holder starts in the
    // middle of its region.
    holder.position = world.storages[4].minCorner + Vec3{0.5, 0.5, 0.5};
    world.parts.push_back(holder);
    world.storages[4].parentPartId = holder.id;
    const World before = world;
    world.arrangeCampCrates();
    // The distance the region moved. The holder must move by the same vector, or the two would
    // come apart.
    const Vec3 shift = world.storages[4].minCorner - before.storages[4].minCorner;
    EXPECT_EQ(world.parts.back().position, holder.position + shift);
    EXPECT_NEAR(storageCentre(world, world.storages[4]).x, world.campPosition.x - 9.0, 1e-6);
    // Empty regions get a label too: the first is stock A, and both later ones are stock B.
    const std::vector<std::string> labels{"Workshop stock A", "Workshop stock B", "Workshop stock B",
                                          "Assembly table storage", "Cooling, batteries & gauges",
                                          "Weapons & ammunition", "Clothing & protection",
                                          "Bodywork & bus spares", "Camp supplies"};
    std::vector<std::string> names;
    for (const Storage& storage : world.storages) {
        names.push_back(storage.name);
    }
    EXPECT_EQ(names, labels);
    EXPECT_EQ(world.storages[0].minCorner.x, 5000.0);  // empty regions stay where they are
}

// An old camp: a wooden crate in the row and its storage left behind at camp + (6, 0.5, 5).
World oldCrateLayout(double crateShift)
{
    World world = bareCampWorld();
    // d and e mark the second place of the row, 4 m after the first at camp z - 7.
    const double d = world.campPosition.x - 9.0;
    const double e = world.campPosition.z - 3.0;
    Part crate;
    crate.id = world.nextPartId++;
    crate.kind = kindValue(PartKind::StorageCrate);
    crate.size = {2.0, 1.0, 1.0};
    // The ground is taken at the unshifted place, so crateShift changes x alone and leaves the
    // height as expected.
    crate.position = {d + crateShift, static_cast<double>(world.groundHeight(d, e)) + 0.62, e};
    world.parts.push_back(crate);
    Storage region;
    region.id = world.nextStorageId++;
    const Vec3 centre = world.campPosition + Vec3{6.0, 0.5, 5.0};
    // The region is 0.06 m smaller than the 2 x 1 x 1 m crate on every side, so it fits inside
    // once the centres meet.
    region.minCorner = centre - Vec3{0.94, 0.44, 0.44};
    region.maxCorner = centre + Vec3{0.94, 0.44, 0.44};
    region.contents = gridShapeForCells(storageRegionCells(region.minCorner, region.maxCorner));
    region.parentPartId = crate.id;
    world.storages.push_back(region);
    return world;
}

TEST(CampCrates, FixMovesAnOldRegionIntoItsCrate)
{
    World world = oldCrateLayout(0.0);
    world.fixCampCrates();
    EXPECT_TRUE(world.migratedOnLoad);
    const Vec3 centre = (world.storages[0].minCorner + world.storages[0].maxCorner) * 0.5;
    EXPECT_NEAR(centre.x, world.parts[0].position.x, 1e-9);
    EXPECT_NEAR(centre.y, world.parts[0].position.y, 1e-9);
    EXPECT_NEAR(centre.z, world.parts[0].position.z, 1e-9);
    // After the move the region no longer lies at its old place, so a second run has nothing to
    // change.
    const World once = world;
    world.fixCampCrates();
    EXPECT_TRUE(world == once);

    // Either difference is enough to stop the fix: a crate 0.01 m off its place in the row, or the
    // wrong revision.
    struct Case { const char* name; World world; };
    Case cases[] = {{"crate moved", oldCrateLayout(0.01)}, {"revision 6", oldCrateLayout(0.0)}};
    cases[1].world.contentRevision = 6;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const World before = c.world;
        c.world.fixCampCrates();
        EXPECT_TRUE(c.world == before);
    }
}

TEST(CampCrates, ARegionOnTheJeepIsLabelledButStaysOnTheJeep)
{
    World world = bareCampWorld();
    world.jeepPresent = true;
    addSmallStorages(world, 2);
    world.storages[0].onJeep = true;
    world.storages[0].minCorner = {0.5, 0.5, 1.0};
    // Both regions grow to 1 m boxes after their corners are set, so each grid is sized from its
    // final corners.
    for (Storage& storage : world.storages) {
        storage.maxCorner = storage.minCorner + Vec3{1.0, 1.0, 1.0};
        storage.contents = gridShapeForCells(storageRegionCells(storage.minCorner, storage.maxCorner));
    }
    ASSERT_TRUE(world.storages[0].contents.addItems(one(30)));
    ASSERT_TRUE(world.storages[1].contents.addItems(one(4)));
    const World before = world;
    world.arrangeCampCrates();
    EXPECT_EQ(world.storages[0].name, "Clothing & protection");
    // The jeep region keeps its corners and takes no place in the row, though it comes first in
    // the list.
    EXPECT_EQ(world.storages[0].minCorner, before.storages[0].minCorner);
    // The ground region takes the first place of the row.
    EXPECT_NEAR(storageCentre(world, world.storages[1]).z, world.campPosition.z - 7.0, 1e-6);
}

}  // namespace
}  // namespace korvale
