/*
 * Checks the steps that bring items from older save revisions into the current World: counters of
 * planks and sheets become stacks, chair-shaped seats become dining chairs, and unmeasured sheets
 * get dimensions. The tests build a World in memory, run a step that changes it in place, and
 * inspect the pack, hotbar, storages, loose items and parts. The last test goes through
 * migrateLegacyItems, which picks the steps by saveRevision.
 */
#include "save/legacy_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/records.h"
#include "tests/support/save_text.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;
using test::partOf;

// A World as read from a revision-1 text: no camp content, an empty pack.
World revisionOneWorld(int32_t planks, int32_t sheets)
{
    World world;
    world.saveRevision = 1;
    world.legacyPlankCount = planks;
    world.legacySheetCount = sheets;
    return world;
}

// Adds up counts, not entries, so the result does not depend on how items are split: stacks of 8,
// 8 and 4 give 20.
int32_t countOfKind(const InventoryGrid& grid, int32_t kind)
{
    int32_t total = 0;
    for (const InventoryEntry& entry : grid.entries) {
        total += entry.item.kind == kind ? entry.item.count : 0;
    }
    return total;
}

// Twenty planks split into 8, 8 and 4, seven sheets into 5 and 2: a plank stack holds eight and a
// sheet stack five. Planks go in first, which is why entry 0 is a plank and entry 3 the first
// sheet.
TEST(RecoverLegacyInventory, TurnsCountersIntoStacks)
{
    World world = revisionOneWorld(20, 7);
    world.elapsedSeconds = 5760.0f;
    std::string failure;
    ASSERT_TRUE(recoverLegacyInventory(world, failure)) << failure;
    std::vector<int32_t> counts;
    for (const InventoryEntry& entry : world.pack.entries) {
        counts.push_back(entry.item.count);
        EXPECT_EQ(entry.item.condition, 100.0f);
        EXPECT_EQ(entry.item.finish, Finish{});
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{8, 8, 4, 5, 2}));
    const ItemRecord& plank = world.pack.entries[0].item;
    EXPECT_EQ(plank.kind, kindValue(ItemKind::WeatheredPlank));
    EXPECT_EQ(plank.sizeX, 1.6f);
    EXPECT_EQ(plank.sizeY, 0.32f);
    EXPECT_EQ(plank.sizeZ, 0.1f);
    const ItemRecord& sheet = world.pack.entries[3].item;
    EXPECT_EQ(sheet.kind, kindValue(ItemKind::CorrugatedMetalSheet));
    EXPECT_EQ(sheet.sizeX, 1.5f);
    EXPECT_EQ(sheet.sizeY, 1.1f);
    EXPECT_EQ(sheet.sizeZ, 0.036f);
    // The counters must drop to zero once their items are stacks, or the same items would be held
    // twice.
    EXPECT_EQ(world.legacyPlankCount, 0);
    EXPECT_EQ(world.legacySheetCount, 0);
    EXPECT_EQ(world.jeepComponentMask, 1023u);
    EXPECT_EQ(world.dayCount, 2.0f);
    EXPECT_TRUE(world.storages.empty());
}

// At eight planks a stack the pack takes 14 * 8 = 112 and a container 54 * 8 = 432. The remaining
// 3888 planks fill exactly nine containers, one more than a row holds, which shows where the
// second row begins.
TEST(RecoverLegacyInventory, FillsContainersThenAddsThemOnTheGroundInRowsOfEight)
{
    // The pack takes 14 stacks of planks and a fresh container 54.
    World world = revisionOneWorld(4000, 0);
    std::string failure;
    ASSERT_TRUE(recoverLegacyInventory(world, failure)) << failure;
    ASSERT_EQ(world.storages.size(), 9u);
    // Container i starts at x = -14 + 2 * (i % 8) and z = 14 + 2 * (i / 8). Index 7 gives x = 0,
    // and index 8 returns to x = -14 at z = 16.
    const Vec3 firstLow{-14.0, 0.0, 14.0};
    EXPECT_EQ(world.storages[0].minCorner, firstLow);
    EXPECT_EQ(world.storages[0].maxCorner, (Vec3{-12.5, 1.5, 15.5}));
    EXPECT_EQ(world.storages[1].minCorner, (Vec3{-12.0, 0.0, 14.0}));
    EXPECT_EQ(world.storages[7].minCorner, (Vec3{0.0, 0.0, 14.0}));
    EXPECT_EQ(world.storages[8].minCorner, (Vec3{-14.0, 0.0, 16.0}));
    int32_t total = countOfKind(world.pack, 1);
    EXPECT_EQ(total, 112);
    for (const Storage& storage : world.storages) {
        EXPECT_FALSE(storage.onJeep);
        EXPECT_EQ(storage.assemblyId, 0);
        total += countOfKind(storage.contents, 1);
    }
    EXPECT_EQ(total, 4000);
    EXPECT_EQ(countOfKind(world.storages[0].contents, 1), 432);
    std::string message;
    EXPECT_TRUE(validateWorldContainers(world, message)) << message;
}

// 120 planks are 15 stacks, one more than the pack takes. The one-cell container comes first but
// cannot hold a plank, so the 64-cell one receives the last stack of 8 and no new container is
// added.
TEST(RecoverLegacyInventory, OffersStacksToExistingContainersInOrder)
{
    World world = revisionOneWorld(120, 0);
    Storage small;
    small.id = 1;
    small.minCorner = {5.0, 0.0, 5.0};
    small.maxCorner = {5.25, 0.25, 5.125};
    small.contents = gridShapeForCells(1);
    Storage large = small;
    large.id = 2;
    large.minCorner = {8.0, 0.0, 8.0};
    large.maxCorner = {9.0, 1.0, 9.0};
    large.contents = gridShapeForCells(64);
    world.storages = {small, large};
    world.nextStorageId = 3;
    std::string failure;
    ASSERT_TRUE(recoverLegacyInventory(world, failure)) << failure;
    EXPECT_EQ(world.storages.size(), 2u);
    EXPECT_TRUE(world.storages[0].contents.entries.empty());
    EXPECT_EQ(countOfKind(world.storages[1].contents, 1), 8);
}

// The sentence tells two refusals apart: input outside the accepted ranges, and items left over
// with nowhere to go. The worlds for the second hold 120 planks, so a stack of 8 remains after the
// pack is full.
TEST(RecoverLegacyInventory, RefusesWithItsSentences)
{
    const char* invalid = "Legacy inventory or salvage identifiers are invalid.";
    const char* noRoom = "Legacy inventory exceeds supported recovery storage; the original save has been preserved.";
    // 2048 containers of one cell each, too small for a plank.
    World crowded = revisionOneWorld(120, 0);
    for (int32_t id = 1; id <= 2048; ++id) {
        Storage storage;
        storage.id = id;
        storage.contents = gridShapeForCells(1);
        crowded.storages.push_back(storage);
    }
    crowded.nextStorageId = 2049;
    // A container where the first recovery container goes: the second spot of the row,
    // as one container stands already.
    World blocked = revisionOneWorld(120, 0);
    // Index 1 of the row starts at x = -12 and z = 14, this occupant's own minimum corner, so the
    // two would overlap. Its single cell cannot take the leftover stack either.
    Storage occupant;
    occupant.id = 1;
    occupant.minCorner = {-12.0, 0.0, 14.0};
    occupant.maxCorner = {-11.0, 1.0, 15.0};
    occupant.contents = gridShapeForCells(1);
    blocked.storages.push_back(occupant);
    blocked.nextStorageId = 2;

    struct Case { const char* name; World world; const char* sentence; };
    std::vector<Case> cases{
        {"100001 planks", revisionOneWorld(100001, 0), invalid},
        {"100001 sheets", revisionOneWorld(0, 100001), invalid},
        {"negative planks", revisionOneWorld(-1, 0), invalid},
        {"collected resource 16", revisionOneWorld(0, 0), invalid},
        {"2048 full containers", crowded, noRoom},
        {"recovery spot taken", blocked, noRoom},
    };
    // 65536 is bit 16 alone, the first past the sixteen accepted bits. Index 3 relies on the order
    // of the list above, so a case inserted earlier would shift it.
    cases[3].world.collectedMask = 65536;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        EXPECT_FALSE(recoverLegacyInventory(c.world, failure));
        EXPECT_EQ(failure, c.sentence);
    }
}

// 65535 sets bits 0 to 15, and 100000 is one below the refused count. Those planks make 12500
// stacks; 14 go to the pack and the other 12486, at 54 a container, need 232 containers, well
// under 2048.
TEST(RecoverLegacyInventory, AcceptsTheLimits)
{
    World world = revisionOneWorld(0, 0);
    world.collectedMask = 65535;
    std::string failure;
    EXPECT_TRUE(recoverLegacyInventory(world, failure)) << failure;

    World full = revisionOneWorld(100000, 0);
    ASSERT_TRUE(recoverLegacyInventory(full, failure)) << failure;
    int32_t total = countOfKind(full.pack, 1);
    for (const Storage& storage : full.storages) {
        total += countOfKind(storage.contents, 1);
    }
    EXPECT_EQ(total, 100000);
}

ItemRecord seatItem(float length, float width, float height)
{
    ItemRecord seat = itemOf(kindValue(ItemKind::PassengerSeat));
    seat.sizeX = length;
    seat.sizeY = width;
    seat.sizeZ = height;
    return seat;
}

TEST(MigrateChairItems, ChairShapedPassengerSeatsBecomeDiningChairs)
{
    World world;
    const ItemRecord chair = seatItem(0.5f, 0.45f, 0.95f);
    const ItemRecord seat = seatItem(0.5f, 0.45f, 0.8f);
    world.pack.entries.push_back(InventoryEntry{1, chair, 0, 0, false, false});
    world.pack.entries.push_back(InventoryEntry{2, seat, 4, 0, false, false});
    world.hotbar[4] = chair;
    Storage storage;
    storage.id = 1;
    storage.contents.entries.push_back(InventoryEntry{1, chair, 0, 0, false, false});
    world.storages.push_back(storage);
    LooseItem loose;
    loose.id = 1;
    loose.item = chair;
    world.looseItems.push_back(loose);
    // Parts measure x wide, y high and z long; their items length, width, height.
    Part chairPart = partOf(1, kindValue(PartKind::PassengerSeat), 0, {0.0, 0.0, 0.0});
    // The chair item's 0.5, 0.45, 0.95 becomes 0.45, 0.95, 0.5 here; in item order the height
    // would land on the wrong axis.
    chairPart.size = {0.45, 0.95, 0.5};
    Part seatPart = chairPart;
    seatPart.id = 2;
    seatPart.size = {0.45, 0.8, 0.5};
    world.parts = {chairPart, seatPart};

    migrateChairItems(world);
    EXPECT_EQ(world.pack.entries[0].item.kind, kindValue(ItemKind::DiningChair));
    EXPECT_EQ(world.pack.entries[1].item.kind, kindValue(ItemKind::PassengerSeat));
    EXPECT_EQ(world.hotbar[4].kind, kindValue(ItemKind::DiningChair));
    EXPECT_EQ(world.hotbar[0].kind, kindValue(ItemKind::Wrench));
    EXPECT_EQ(world.storages[0].contents.entries[0].item.kind, kindValue(ItemKind::DiningChair));
    EXPECT_EQ(world.looseItems[0].item.kind, kindValue(ItemKind::DiningChair));
    EXPECT_EQ(world.parts[0].kind, kindValue(PartKind::DiningChair));
    EXPECT_EQ(world.parts[1].kind, kindValue(PartKind::PassengerSeat));
    // Nothing but the kind changes.
    ItemRecord migrated = world.pack.entries[0].item;
    // Putting the old kind back lets one comparison cover the remaining fields.
    migrated.kind = kindValue(ItemKind::PassengerSeat);
    EXPECT_EQ(migrated, chair);
}

// Sheets without sizes receive 1.0 by 1.0 by 0.125. Setting sizeZ alone is enough for the measured
// sheet to be left as it is, and the part stays unchanged because the step deals with items.
TEST(MigrateSheetMeasurements, GivesUnmeasuredSheetsTheirOldSize)
{
    World world;
    ItemRecord measured = itemOf(kindValue(ItemKind::CorrugatedMetalSheet), 3);
    measured.sizeZ = 0.05f;
    world.pack.entries.push_back(
        InventoryEntry{1, itemOf(kindValue(ItemKind::CorrugatedMetalSheet), 2), 0, 0, false, false});
    world.pack.entries.push_back(InventoryEntry{2, measured, 3, 0, false, false});
    world.hotbar[5] = itemOf(kindValue(ItemKind::CorrugatedMetalSheet));
    Storage storage;
    storage.id = 1;
    storage.contents.entries.push_back(
        InventoryEntry{1, itemOf(kindValue(ItemKind::CorrugatedMetalSheet)), 0, 0, false, false});
    world.storages.push_back(storage);
    LooseItem loose;
    loose.id = 1;
    loose.item = itemOf(kindValue(ItemKind::CorrugatedMetalSheet), 4);
    world.looseItems.push_back(loose);
    world.parts.push_back(partOf(1, kindValue(PartKind::CorrugatedMetalSheet), 0, {0.0, 0.0, 0.0}));
    const World before = world;

    migrateSheetMeasurements(world);
    for (const ItemRecord* sheet : {&world.pack.entries[0].item, &world.hotbar[5], &world.storages[0].contents.entries[0].item,
                                    &world.looseItems[0].item}) {
        EXPECT_EQ(sheet->sizeX, 1.0f);
        EXPECT_EQ(sheet->sizeY, 1.0f);
        EXPECT_EQ(sheet->sizeZ, 0.125f);
    }
    EXPECT_EQ(world.pack.entries[1], before.pack.entries[1]);
    EXPECT_EQ(world.parts, before.parts);
}

// The counter recovery shows in the jeep mask, set at revision 1 but not at 12. The chair step
// turns kind 9 into 99 at 13 and not at 12 or 14. The sheet step still fills in a length at 16,
// while at 17 the sheet keeps 0.
TEST(MigrateLegacyItems, EachStepServesItsRevisions)
{
    const ItemRecord chair = seatItem(0.5f, 0.45f, 0.95f);
    struct Case { int32_t revision; int32_t chairKind; float sheetLength; uint32_t jeepMask; };
    const Case cases[] = {
        {1, 9, 1.0f, 1023u}, {12, 9, 1.0f, 0u}, {13, 99, 1.0f, 0u},
        {14, 9, 1.0f, 0u},   {16, 9, 1.0f, 0u}, {17, 9, 0.0f, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        World world;
        world.saveRevision = c.revision;
        world.hotbar[4] = chair;
        world.hotbar[5] = itemOf(kindValue(ItemKind::CorrugatedMetalSheet));
        std::string failure;
        ASSERT_TRUE(migrateLegacyItems(world, failure)) << failure;
        EXPECT_EQ(world.hotbar[4].kind, c.chairKind);
        EXPECT_EQ(world.hotbar[5].sizeX, c.sheetLength);
        EXPECT_EQ(world.jeepComponentMask, c.jeepMask);
    }
    World broken;
    broken.saveRevision = 1;
    broken.legacyPlankCount = 100001;
    std::string failure;
    EXPECT_FALSE(migrateLegacyItems(broken, failure));
    EXPECT_EQ(failure, "Legacy inventory or salvage identifiers are invalid.");
}

}  // namespace
}  // namespace korvale
