/*
 * Covers the text of an inventory grid, the separate section of footprint flags, and the
 * conversion of legacy layouts. A grid is read first, under a revision that decides which kinds
 * and numbers an item line may have; the flag of each entry is not in that text and comes from the
 * layout section. That section names entries by container and entry id, so the world must already
 * hold its grids before readInventoryLayout() runs. The readers report failure by their result,
 * and what they leave behind then differs from case to case, which several tests pin down.
 */
#include "save/inventory_sections.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/records.h"
#include "tests/support/save_text.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;
using test::SaveTextInput;
using test::writeSaveText;

// Repeats one line unchanged, so the entries share an id and a cell. The grid reader accepts that;
// it does not compare entries with each other.
std::string itemLines(int count, const char* line)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

TEST(InventoryGridBlock, WritesAndReadsBackEveryCarriedField)
{
    InventoryGrid grid;
    ItemRecord plank = itemOf(kindValue(ItemKind::WeatheredPlank), 3);
    plank.sizeX = 2.25f;
    // 0.1f is not exactly 0.1, and the expected text shows the float widened to a double:
    // 0.10000000149011612. Shortening the output could make the value read back differ.
    plank.sizeY = 0.1f;
    plank.sizeZ = 0.05f;
    plank.condition = 61.5f;
    grid.entries.push_back(InventoryEntry{1, plank, 1, 2, true, false});
    grid.entries.push_back(InventoryEntry{2, itemOf(kindValue(ItemKind::Wrench)), 6, 0, false, false});
    grid.nextEntryId = 3;
    const std::string text = writeSaveText([&](std::ostream& out) { writeInventoryGrid(out, grid); });
    // The header starts with width and height and ends with the next entry id and the entry count.
    // An item line holds id, kind, count, cell x, cell y, rotation, three sizes and the condition.
    EXPECT_EQ(text,
              "grid 10 6 60 3 2\n"
              "item 1 1 3 1 2 1 2.25 0.10000000149011612 0.05000000074505806 61.5\n"
              "item 2 4 1 6 0 0 0 0 0 100\n");

    SaveTextInput input(text);
    InventoryGrid read;
    // The target is deliberately filled with a different width and a stray entry. Reading has to
    // replace both, or the comparison with the written grid fails.
    read.width = 3;
    read.entries.push_back(InventoryEntry{9, itemOf(kindValue(ItemKind::Wrench)), 0, 0, false, true});
    ASSERT_TRUE(readInventoryGrid(input.in, read, 23));
    EXPECT_EQ(read, grid);
}

TEST(InventoryGridBlock, EntryCountIsCheckedBeforeAnyEntry)
{
    const char* line = "item 1 4 1 0 0 0 0 0 0 100\n";
    struct Case { const char* name; int count; bool accepted; };
    // The largest grid is 24 x 72 = 1728 cells, so more entries than that could not fit even at
    // one cell each.
    const Case cases[] = {{"1728 entries", 1728, true}, {"1729 entries", 1729, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTextInput input("grid 24 72 1728 2 " + std::to_string(c.count) + "\n" + itemLines(c.count, line));
        InventoryGrid grid;
        grid.entries.push_back(InventoryEntry{5, itemOf(kindValue(ItemKind::Wrench)), 0, 0, false, false});
        // When the count is accepted, the entry already present is replaced rather than kept,
        // giving exactly 1728 entries and not 1729.
        EXPECT_EQ(readInventoryGrid(input.in, grid, 23), c.accepted);
        // A refused count leaves the entries as they were: none was read.
        EXPECT_EQ(grid.entries.size(), c.accepted ? static_cast<std::size_t>(c.count) : 1u);
    }
}

TEST(InventoryGridBlock, ShapeIsCheckedAfterTheEntries)
{
    struct Case { const char* name; const char* header; bool accepted; };
    // 24 and 72 are the largest width and height; one more of either is refused, and so is a width
    // of 0.
    const Case cases[] = {
        {"24 x 72", "grid 24 72 1728 3 2\n", true},
        {"width 25", "grid 25 6 60 3 2\n", false},
        {"height 73", "grid 10 73 60 3 2\n", false},
        {"width 0", "grid 0 6 60 3 2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTextInput input(std::string(c.header) + "item 1 4 1 0 0 0 0 0 0 100\nitem 2 4 1 1 0 0 0 0 0 100\nnext");
        InventoryGrid grid;
        EXPECT_EQ(readInventoryGrid(input.in, grid, 23), c.accepted);
        // A bad shape is noticed only after both entries were read, so the grid keeps them and the
        // stream stands behind them, at "next". A caller must go by the result and not by the
        // contents.
        EXPECT_EQ(grid.entries.size(), 2u);
        std::string rest;
        input.in >> rest;
        EXPECT_EQ(rest, "next");
    }
}

TEST(InventoryGridBlock, ItemLinesFollowTheirRevision)
{
    struct Case { const char* name; int revision; const char* item; bool accepted; float condition; float sizeX; };
    // Newer revisions admit more kinds: 13 is refused at revision 2 and accepted at 3, 99 is
    // refused at 13 and accepted at 14. The line grows as well. In the early rows it ends after
    // the rotation flag, at revision 5 it has sizes, and at revision 7 also a condition; where the
    // condition is absent it becomes 100. A line is refused if it lacks a number its revision
    // expects, as the last row shows.
    const Case cases[] = {
        {"revision 2 kind 12", 2, "item 1 12 1 0 0 0", true, 100.0f, 0.0f},
        {"revision 2 kind 13", 2, "item 1 13 1 0 0 0", false, 0.0f, 0.0f},
        {"revision 3 kind 13", 3, "item 1 13 1 0 0 0", true, 100.0f, 0.0f},
        {"revision 3 kind 17", 3, "item 1 17 1 0 0 0", false, 0.0f, 0.0f},
        {"revision 1 plank", 1, "item 1 1 2 0 0 0", true, 100.0f, 1.6f},
        {"revision 2 sheet", 2, "item 1 2 2 0 0 0", true, 100.0f, 1.5f},
        {"revision 5 without condition", 5, "item 1 1 2 0 0 0 2 0.25 0.05", true, 100.0f, 2.0f},
        {"revision 7 with condition", 7, "item 1 1 2 0 0 0 2 0.25 0.05 40", true, 40.0f, 2.0f},
        {"revision 13 kind 98", 13, "item 1 98 1 0 0 0 0 0 0 100", true, 100.0f, 0.0f},
        {"revision 13 kind 99", 13, "item 1 99 1 0 0 0 0 0 0 100", false, 0.0f, 0.0f},
        {"revision 14 kind 99", 14, "item 1 99 1 0 0 0 0 0 0 100", true, 100.0f, 0.0f},
        {"revision 15 kind 100", 15, "item 1 100 1 0 0 0 0 0 0 100", true, 100.0f, 0.0f},
        {"revision 18 kind 101", 18, "item 1 101 1 0 0 0 0 0 0 100", true, 100.0f, 0.0f},
        {"revision 18 kind 102", 18, "item 1 102 1 0 0 0 0 0 0 100", false, 0.0f, 0.0f},
        {"revision 19 kind 115", 19, "item 1 115 1 0 0 0 0 0 0 100", true, 100.0f, 0.0f},
        {"revision 19 kind 116", 19, "item 1 116 1 0 0 0 0 0 0 100", false, 0.0f, 0.0f},
        {"revision 20 kind 116", 20, "item 1 116 1 0 0 0 0 0 0 100", true, 100.0f, 0.0f},
        {"revision 23 kind 117", 23, "item 1 117 1 0 0 0 0 0 0 100", false, 0.0f, 0.0f},
        {"kind 0", 23, "item 1 0 1 0 0 0 0 0 0 100", false, 0.0f, 0.0f},
        {"rotation flag 2", 23, "item 1 4 1 0 0 2 0 0 0 100", false, 0.0f, 0.0f},
        {"missing keyword", 23, "items 1 4 1 0 0 0 0 0 0 100", false, 0.0f, 0.0f},
        {"cut short", 23, "item 1 4 1 0 0 0 0 0 0", false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTextInput input(std::string("grid 10 6 60 2 1\n") + c.item + "\n");
        InventoryGrid grid;
        // Stops the test on a mismatch, because the checks below index an entry that exists only
        // after a successful read.
        ASSERT_EQ(readInventoryGrid(input.in, grid, c.revision), c.accepted);
        if (c.accepted) {
            ASSERT_EQ(grid.entries.size(), 1u);
            EXPECT_EQ(grid.entries[0].item.condition, c.condition);
            EXPECT_EQ(grid.entries[0].item.sizeX, c.sizeX);
            // The grid reader leaves the flag false at old revisions too; adapting a legacy layout
            // is a separate step.
            EXPECT_FALSE(grid.entries[0].kindFootprint);
        }
    }
}

TEST(InventoryGridBlock, EarlyRevisionsGiveSheetsAndPlanksTheirOneSize)
{
    // Without sizes in the text, kind 1 gets 1.6 x 0.32 x 0.1 and kind 2 gets 1.5 x 1.1 x 0.036.
    // Kind 13 has no such fixed size and stays at zero.
    SaveTextInput input("grid 10 6 60 4 3\nitem 1 1 8 0 0 0\nitem 2 2 5 2 0 1\nitem 3 13 1 5 0 0\n");
    InventoryGrid grid;
    ASSERT_TRUE(readInventoryGrid(input.in, grid, 3));
    ASSERT_EQ(grid.entries.size(), 3u);
    const ItemRecord& plank = grid.entries[0].item;
    EXPECT_EQ(plank.count, 8);
    EXPECT_EQ(plank.sizeX, 1.6f);
    EXPECT_EQ(plank.sizeY, 0.32f);
    EXPECT_EQ(plank.sizeZ, 0.1f);
    const ItemRecord& sheet = grid.entries[1].item;
    EXPECT_TRUE(grid.entries[1].rotated);
    EXPECT_EQ(sheet.sizeX, 1.5f);
    EXPECT_EQ(sheet.sizeY, 1.1f);
    EXPECT_EQ(sheet.sizeZ, 0.036f);
    const ItemRecord& other = grid.entries[2].item;
    EXPECT_EQ(other.sizeX, 0.0f);
    EXPECT_EQ(other.sizeY, 0.0f);
    EXPECT_EQ(other.sizeZ, 0.0f);
    EXPECT_EQ(other.condition, 100.0f);
}

// A pack of two entries and two containers of one entry each.
World layoutWorld()
{
    // Entry id 1 occurs in the pack and in both containers, so an entry is identified only by the
    // pair of container and entry id. The pack counts as container 0, which gives the pairs 0 1, 0
    // 2, 3 1 and 7 1.
    World world;
    world.pack.entries.push_back(InventoryEntry{1, itemOf(kindValue(ItemKind::Wrench)), 0, 0, false, false});
    world.pack.entries.push_back(InventoryEntry{2, itemOf(kindValue(ItemKind::Hammer)), 2, 0, false, false});
    world.pack.nextEntryId = 3;
    for (int32_t id : {3, 7}) {
        Storage storage;
        storage.id = id;
        storage.contents.entries.push_back(InventoryEntry{1, itemOf(kindValue(ItemKind::Wrench)), 0, 0, false, false});
        storage.contents.nextEntryId = 2;
        world.storages.push_back(storage);
    }
    return world;
}

TEST(InventoryLayoutSection, SetsTheFlagOfEveryEntry)
{
    World world = layoutWorld();
    world.pack.entries[1].kindFootprint = true;
    world.storages[1].contents.entries[0].kindFootprint = true;
    const std::string text = writeSaveText([&](std::ostream& out) { writeInventoryLayout(out, world); });
    // After the revision and the count, each line holds container id, entry id and flag.
    EXPECT_EQ(text, "inventory_layout 1 4\n0 1 0\n0 2 1\n3 1 0\n7 1 1\n");

    World read = layoutWorld();
    SaveTextInput input(text);
    std::string keyword;
    // readInventoryLayout() expects its keyword to be gone already, which is why the literal texts
    // begin with the revision.
    input.in >> keyword;
    std::string failure;
    ASSERT_TRUE(readInventoryLayout(input.in, read, failure)) << failure;
    EXPECT_EQ(read, world);

    // Records may come in any order.
    World shuffled = layoutWorld();
    SaveTextInput reordered("1 4 7 1 1 0 2 1 3 1 0 0 1 0");
    ASSERT_TRUE(readInventoryLayout(reordered.in, shuffled, failure)) << failure;
    EXPECT_EQ(shuffled, world);
}

TEST(InventoryLayoutSection, RefusesWithItsSentences)
{
    struct Case { const char* name; const char* text; const char* sentence; };
    // The count has to equal the four entries of the world, so a text with three complete records
    // is refused although it agrees with its own count. Naming 0 1 twice keeps the count right but
    // leaves 0 2 without a flag, so the pairs are checked as well. The flag itself may be 0 or 1.
    const Case cases[] = {
        {"one record short", "1 3 0 1 0 0 2 0 3 1 0", "Inventory layout footer is incomplete."},
        {"one record too many", "1 5 0 1 0 0 2 0 3 1 0 7 1 0 7 1 0", "Inventory layout footer is incomplete."},
        {"revision 2", "2 4 0 1 0 0 2 0 3 1 0 7 1 0", "Inventory layout footer is incomplete."},
        {"no count", "1", "Inventory layout footer is incomplete."},
        {"flag 2", "1 4 0 1 2 0 2 0 3 1 0 7 1 0", "Invalid inventory layout record."},
        {"cut short", "1 4 0 1 0 0 2 0 3 1", "Invalid inventory layout record."},
        {"entry named twice", "1 4 0 1 0 0 1 1 3 1 0 7 1 0", "Duplicate or missing inventory entry."},
        {"unknown container", "1 4 0 1 0 0 2 0 4 1 0 7 1 0", "Duplicate or missing inventory entry."},
        {"unknown entry", "1 4 0 1 0 0 3 0 3 1 0 7 1 0", "Duplicate or missing inventory entry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = layoutWorld();
        SaveTextInput input(c.text);
        std::string failure;
        EXPECT_FALSE(readInventoryLayout(input.in, world, failure));
        EXPECT_EQ(failure, c.sentence);
    }
}

TEST(InventoryLayoutSection, APairHeldTwiceBelongsToTheFirstEntry)
{
    World world = layoutWorld();
    world.storages[1].id = 3;  // two containers with one id: the pair (3, 1) exists once
    // Four records, one per stored entry, are one too many here because the count goes by distinct
    // pairs: 0 1, 0 2 and 3 1.
    SaveTextInput full("1 4 0 1 0 0 2 0 3 1 1 3 1 1");
    std::string failure;
    EXPECT_FALSE(readInventoryLayout(full.in, world, failure));
    EXPECT_EQ(failure, "Inventory layout footer is incomplete.");

    SaveTextInput once("1 3 0 1 0 0 2 0 3 1 1");
    ASSERT_TRUE(readInventoryLayout(once.in, world, failure)) << failure;
    // The flag lands on the first container with that id; the entry of the second keeps its
    // default of false.
    EXPECT_TRUE(world.storages[0].contents.entries[0].kindFootprint);
    EXPECT_FALSE(world.storages[1].contents.entries[0].kindFootprint);
}

TEST(LegacyInventoryLayout, ConvertsOnlyGridsValidOnKindFootprints)
{
    // A 1 m plank covers 1 x 2 cells by its measurements and 1 x 4 by its kind.
    InventoryGrid grid;
    ItemRecord plank = itemOf(kindValue(ItemKind::WeatheredPlank), 1);
    plank.sizeX = 1.0f;
    plank.sizeY = 0.25f;
    plank.sizeZ = 0.05f;
    grid.entries.push_back(InventoryEntry{1, plank, 0, 0, false, false});
    // Column 9 is the last of the 10 columns and clear of the plank, so the grid is valid with
    // footprints taken from the kinds.
    grid.entries.push_back(InventoryEntry{2, itemOf(kindValue(ItemKind::Wrench)), 9, 0, false, false});
    grid.nextEntryId = 3;
    InventoryGrid expected = grid;
    // upgradeLegacyLayout() serves as the reference: on a valid grid applyLegacyInventoryLayout()
    // must end in the same state.
    ASSERT_TRUE(expected.upgradeLegacyLayout());
    std::string failure;
    InventoryGrid converted = grid;
    ASSERT_TRUE(applyLegacyInventoryLayout(converted, failure));
    EXPECT_EQ(converted, expected);
    EXPECT_FALSE(converted.entries[0].kindFootprint);

    InventoryGrid broken = grid;
    // Both items now claim cell 0 0, so the layout overlaps whichever footprint the plank is
    // given.
    broken.entries[1].cellX = 0;
    broken.entries[1].cellY = 0;  // on top of the plank
    const InventoryGrid before = broken;
    EXPECT_FALSE(applyLegacyInventoryLayout(broken, failure));
    EXPECT_EQ(failure, "Legacy inventory layout is malformed.");
    // A refused conversion leaves the grid exactly as it was, so the caller never holds a
    // half-converted layout.
    EXPECT_EQ(broken, before);
}

}  // namespace
}  // namespace korvale
