/*
 * Checks the inventory grid: its shape, where items fit, and how stacks are placed, added, taken,
 * moved and converted from the older layout. Most tests build a grid, take a copy, run one
 * operation and compare the whole grid, because a refused operation must leave grids and output
 * records unchanged. Cells are counted row by row and only the first cellCount of them are usable,
 * so the last row may be partly closed. Entries are addressed by id, not by position, since
 * removing one shifts those after it. The last test covers which items the hotbar slots accept.
 */
#include "world/inventory_grid.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/world.h"
#include "tests/support/records.h"

namespace korvale {
namespace {

using test::itemOf;

// The kinds below and their shapes: WeatheredPlank 1 x 4, stacks of 8; SmallChestHardware 2 x 2,
// stacks of 4; Wrench 1 x 2 tool; RollBar 4 x 4; HandSaw 1 x 3 tool; CannedFood 1 x 1, stacks of 8;
// Machete tool; PumpShotgun tool.

// A plank of a stored length: its footprint is 1 cell wide and length / 0.5 m high.
ItemRecord plankOf(float length, int32_t count)
{
    // Only the stored length differs between callers: plankOf(1.0f, 1) measures 1 x 2 cells and
    // plankOf(3.0f, 1) measures 1 x 6.
    ItemRecord item = itemOf(kindValue(ItemKind::WeatheredPlank), count);
    item.sizeX = length;
    item.sizeY = 0.375f;
    item.sizeZ = 0.125f;
    return item;
}

// Sets the fields directly with no check, so tests can also build shapes that isValid must reject.
InventoryGrid gridOf(int32_t width, int32_t height, int32_t cells)
{
    InventoryGrid grid;
    grid.width = width;
    grid.height = height;
    grid.cellCount = cells;
    return grid;
}

// A 10 x 6 pack with 2 x 2 blocks over the given columns and rows.
InventoryGrid packCoveredBy(int32_t columns, int32_t rows)
{
    // Entries are pushed without a fit check, and the id counter moves with each one so that the
    // ids stay unique and below it. packCoveredBy(8, 6) makes 12 blocks and leaves columns 8 and 9
    // free; packCoveredBy(10, 4) makes 10 and leaves rows 4 and 5 free.
    InventoryGrid pack;
    for (int32_t y = 0; y < rows; y += 2) {
        for (int32_t x = 0; x < columns; x += 2) {
            pack.entries.push_back(InventoryEntry{
                pack.nextEntryId++, itemOf(kindValue(ItemKind::SmallChestHardware), 1), x, y, false, false});
        }
    }
    return pack;
}

struct Placement {
    int32_t x, y;
    bool rotated;
    int32_t count;
};

// Compares by position in the list, so the order of entries is part of the expectation. The size
// check returns from this helper only; the calling test carries on after it fails.
void expectLayout(const InventoryGrid& grid, const std::vector<Placement>& expected)
{
    ASSERT_EQ(grid.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid.entries[i].cellX, expected[i].x);
        EXPECT_EQ(grid.entries[i].cellY, expected[i].y);
        EXPECT_EQ(grid.entries[i].rotated, expected[i].rotated);
        EXPECT_EQ(grid.entries[i].item.count, expected[i].count);
    }
}

TEST(GridShapeForCells, SquareUpToTheWidthCap)
{
    struct Case { int32_t cells, width, height; };
    // The width is the square root rounded up until a cap applies: 8 cells give 3 x 3 and 217 give
    // 15 x 15, while 216 would be 15 wide but is held to 12 x 18, and 1728 to 24 x 72. Zero,
    // negative counts and 1729 give an empty 0 x 0 shape that is not valid.
    const Case cases[] = {
        {1, 1, 1}, {8, 3, 3}, {60, 8, 8}, {216, 12, 18}, {217, 15, 15}, {1728, 24, 72}, {0, 0, 0}, {1729, 0, 0},
        {-5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        const InventoryGrid grid = gridShapeForCells(c.cells);
        EXPECT_EQ(grid.width, c.width);
        EXPECT_EQ(grid.height, c.height);
        // The count keeps the requested number rather than the area: 8 cells in a 3 x 3 shape
        // leave one cell unusable.
        EXPECT_EQ(grid.cellCount, c.width == 0 ? 0 : c.cells);
        EXPECT_EQ(grid.nextEntryId, 1);
        EXPECT_TRUE(grid.entries.empty());
        EXPECT_EQ(grid.isValid(), c.width != 0);
    }
}

TEST(GridValidity, ShapeAndEntriesMustBeSound)
{
    const auto entry = [](int32_t id, int32_t kind, int32_t x, int32_t y) {
        return InventoryEntry{id, itemOf(kind, 1), x, y, false, false};
    };
    struct Case { const char* name; InventoryGrid grid; bool valid; };
    // At ten columns, 50 cells fill five rows exactly, so a sixth row would have no usable cell;
    // the 51st cell justifies it. A 24 x 73 shape has room for 1729 cells and one of them reaches
    // its last row, so only the limit on cells refuses it.
    std::vector<Case> cases = {
        {"empty pack", InventoryGrid{}, true},
        {"last row empty", gridOf(10, 6, 50), false},
        {"51 cells", gridOf(10, 6, 51), true},
        {"more cells than the area", gridOf(10, 6, 61), false},
        {"too many cells", gridOf(24, 73, 1729), false},
    };
    // Each case stores its own copy of g, so replacing the entries later does not alter cases
    // already added.
    InventoryGrid g = gridOf(10, 6, 51);
    // With the counter at 3, ids 1 and 2 may be in use.
    g.nextEntryId = 3;
    g.entries = {entry(1, kindValue(ItemKind::CannedFood), 0, 5)};
    cases.push_back({"last usable cell", g, true});
    // Column 1 of row 5 has index 5 * 10 + 1 = 51, while 51 usable cells end at index 50.
    g.entries = {entry(1, kindValue(ItemKind::CannedFood), 1, 5)};
    cases.push_back({"first unusable cell", g, false});
    // The wrench is two cells high, so it starts on a usable cell in row 4 but ends on column 9 of
    // row 5, index 59.
    g.entries = {entry(1, kindValue(ItemKind::Wrench), 9, 4)};
    cases.push_back({"reaching into unusable cells", g, false});
    // The upright plank covers rows 0 to 3 of column 0, so the food sits on its last cell.
    g.entries = {entry(1, kindValue(ItemKind::WeatheredPlank), 0, 0), entry(2, kindValue(ItemKind::CannedFood), 0, 3)};
    cases.push_back({"overlap", g, false});
    g.entries = {entry(1, kindValue(ItemKind::WeatheredPlank), 0, 0), entry(1, kindValue(ItemKind::CannedFood), 5, 0)};
    cases.push_back({"repeated id", g, false});
    // An id equal to the counter would be handed out a second time by the next added entry.
    g.entries = {entry(3, kindValue(ItemKind::CannedFood), 0, 0)};
    cases.push_back({"id not below the counter", g, false});
    g.entries = {entry(1, kindValue(ItemKind::Empty), 0, 0)};
    cases.push_back({"empty kind", g, false});
    g.entries = {entry(1, kindValue(ItemKind::CannedFood), -1, 0)};
    cases.push_back({"negative cell", g, false});
    g.entries = {entry(1, kindValue(ItemKind::CannedFood), 0, 0)};
    g.entries[0].item.count = 9;
    cases.push_back({"over the stack limit", g, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.grid.isValid(), c.valid);
    }
}

TEST(FitsAt, RectanglesStayOnUsableCellsAndOffOtherEntries)
{
    // A 10 x 6 grid of 51 cells: only the first cell of the last row is usable.
    InventoryGrid grid;
    // The default shape is kept and only the number of usable cells is lowered.
    grid.cellCount = 51;
    grid.nextEntryId = 3;
    grid.entries.push_back(
        InventoryEntry{1, itemOf(kindValue(ItemKind::WeatheredPlank), 1), 0, 0, false, false});  // column 0, rows 0..3
    // The last flag makes this entry occupy its kind's 1 x 4 cells instead of its measured size.
    grid.entries.push_back(
        InventoryEntry{2, itemOf(kindValue(ItemKind::WeatheredPlank), 1), 2, 0, false, true});  // by its kind's size

    struct Case { const char* name; int32_t x, y; bool rotated; int32_t ignored; bool kindSize; ItemRecord item; bool fits; };
    // An ignored id of 0 excludes no entry here, as the ids are 1 and 2; an ignored id of 1 lets
    // an item overlap the first plank, as when that entry itself is being moved. A wrench upright
    // at (9, 4) reaches row 5, while one turned at (3, 4) stays on columns 3 and 4 of row 4. By
    // its kind's size the short plank at (1, 1) needs rows 1 to 4, which are free; starting one
    // row lower, it would need (1, 5), which is unusable.
    const Case cases[] = {
        {"free cell", 1, 0, false, 0, false, itemOf(kindValue(ItemKind::Wrench), 1), true},
        {"over the plank", 0, 3, false, 0, false, itemOf(kindValue(ItemKind::CannedFood), 1), false},
        {"over the plank it ignores", 0, 3, false, 1, false, itemOf(kindValue(ItemKind::CannedFood), 1), true},
        {"over an old-save entry", 2, 3, false, 0, false, itemOf(kindValue(ItemKind::CannedFood), 1), false},
        {"last usable cell", 0, 5, false, 0, false, itemOf(kindValue(ItemKind::CannedFood), 1), true},
        {"first unusable cell", 1, 5, false, 0, false, itemOf(kindValue(ItemKind::CannedFood), 1), false},
        {"reaching an unusable cell", 9, 4, false, 0, false, itemOf(kindValue(ItemKind::Wrench), 1), false},
        {"turned into the usable row", 3, 4, true, 0, false, itemOf(kindValue(ItemKind::Wrench), 1), true},
        {"past the right edge", 9, 0, true, 0, false, itemOf(kindValue(ItemKind::Wrench), 1), false},
        {"negative cell", -1, 0, false, 0, false, itemOf(kindValue(ItemKind::CannedFood), 1), false},
        {"roll bar in the open", 5, 0, false, 0, false, itemOf(kindValue(ItemKind::RollBar), 1), true},
        {"kind size of a short plank", 1, 1, false, 0, true,
         [] {
             ItemRecord shortPlank = itemOf(kindValue(ItemKind::WeatheredPlank), 1);
             shortPlank.sizeX = 1.0f;  // measures 1 x 2, its kind 1 x 4
             return shortPlank;
         }(),
         true},
        {"kind size reaching the unusable row", 1, 2, false, 0, true, itemOf(kindValue(ItemKind::WeatheredPlank), 1),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.fitsAt(c.x, c.y, c.rotated, c.ignored, c.kindSize, c.item), c.fits);
    }
}

TEST(PlaceAtUnchecked, MergesOnTheTopLeftCellOrAddsAnEntry)
{
    InventoryGrid grid;
    // Six planks leave room for two more, which the merge further down uses up exactly.
    ASSERT_TRUE(grid.placeAtUnchecked(0, 0, false, itemOf(kindValue(ItemKind::WeatheredPlank), 6)));
    ASSERT_TRUE(grid.placeAtUnchecked(3, 1, true, itemOf(kindValue(ItemKind::Wrench), 1)));
    ASSERT_EQ(grid.entries.size(), 2u);
    // Compares the entire entry, so the id, the turned flag and the measured-size flag are checked
    // together.
    EXPECT_EQ(grid.entries[1], (InventoryEntry{2, itemOf(kindValue(ItemKind::Wrench), 1), 3, 1, true, false}));
    EXPECT_EQ(grid.nextEntryId, 3);

    // Rotation plays no part in a merge onto the top-left cell.
    ASSERT_TRUE(grid.placeAtUnchecked(0, 0, true, itemOf(kindValue(ItemKind::WeatheredPlank), 2)));
    EXPECT_EQ(grid.entries[0].item.count, 8);

    // Taken after the merge, so the plank stack is already at its limit of 8 and even one more
    // plank is refused.
    const InventoryGrid before = grid;
    struct Case { const char* name; int32_t x, y; ItemRecord item; };
    // The cell (0, 2) is covered by the plank but is not its top-left cell, so no merge is tried
    // for it. A plank at (9, 3) would need rows 3 to 6 of a grid that ends at row 5.
    const Case refusals[] = {
        {"stack full", 0, 0, itemOf(kindValue(ItemKind::WeatheredPlank), 1)},
        {"different item on the top-left cell", 3, 1, itemOf(kindValue(ItemKind::CannedFood), 1)},
        {"inside another entry", 0, 2, itemOf(kindValue(ItemKind::CannedFood), 1)},
        {"off the grid", 9, 3, itemOf(kindValue(ItemKind::WeatheredPlank), 1)},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        InventoryGrid g = before;
        EXPECT_FALSE(g.placeAtUnchecked(c.x, c.y, false, c.item));
        EXPECT_EQ(g, before);
    }

    InventoryGrid spent;
    // With the counter at its largest value, giving out one more id would overflow it, so the
    // placement is refused although the grid is empty.
    spent.nextEntryId = std::numeric_limits<int32_t>::max();
    EXPECT_FALSE(spent.placeAtUnchecked(0, 0, false, itemOf(kindValue(ItemKind::CannedFood), 1)));
    EXPECT_TRUE(spent.entries.empty());
}

TEST(AddItems, PacksStacksRowByRow)
{
    InventoryGrid pack;
    ASSERT_TRUE(pack.addItems(itemOf(kindValue(ItemKind::WeatheredPlank), 20)));
    // Twenty planks split into 8, 8 and 4. Each stack is one cell wide, so they stand side by side
    // in row 0 and use ids 1 to 3.
    expectLayout(pack, {{0, 0, false, 8}, {1, 0, false, 8}, {2, 0, false, 4}});
    EXPECT_EQ(pack.nextEntryId, 4);

    // Equal stacks are topped up first, in list order.
    ASSERT_TRUE(pack.addItems(itemOf(kindValue(ItemKind::WeatheredPlank), 5)));
    // Four of the five planks fill the third stack and the last one opens a new stack in column 3.
    expectLayout(pack, {{0, 0, false, 8}, {1, 0, false, 8}, {2, 0, false, 8}, {3, 0, false, 1}});

    // A differently measured plank does not stack with them.
    ASSERT_TRUE(pack.addItems(plankOf(1.0f, 1)));
    // The stack in column 3 has room for seven more, yet the shorter plank gets its own entry in
    // column 4.
    EXPECT_EQ(pack.entries.back().cellX, 4);
    EXPECT_EQ(pack.entries.back().item.count, 1);
}

TEST(AddItems, TurnsWhatDoesNotFitUpright)
{
    struct Case {
        const char* name;
        InventoryGrid pack;
        ItemRecord item;
        bool added;
        Placement at;
    };
    // The saw fits upright in the free columns 8 and 9, so it must not be turned. The roll bar
    // needs four columns either way and finds two. With only rows 4 and 5 free, a plank cannot
    // stand four cells high, so it lies over columns 0 to 3 of row 4.
    const Case cases[] = {
        {"saw beside covered columns",
         packCoveredBy(8, 6),
         itemOf(kindValue(ItemKind::HandSaw), 1),
         true,
         {8, 0, false, 1}},
        {"roll bar fits neither way", packCoveredBy(8, 6), itemOf(kindValue(ItemKind::RollBar), 1), false, {}},
        {"plank lies across the free rows",
         packCoveredBy(10, 4),
         itemOf(kindValue(ItemKind::WeatheredPlank), 1),
         true,
         {0, 4, true, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryGrid pack = c.pack;
        EXPECT_EQ(pack.addItems(c.item), c.added);
        // The expected placement is left empty for a refused item; what counts is that the pack
        // equals its starting state.
        if (!c.added) {
            EXPECT_EQ(pack, c.pack);
            continue;
        }
        ASSERT_EQ(pack.entries.size(), c.pack.entries.size() + 1);
        const InventoryEntry& added = pack.entries.back();
        EXPECT_EQ(added.cellX, c.at.x);
        EXPECT_EQ(added.cellY, c.at.y);
        EXPECT_EQ(added.rotated, c.at.rotated);
        EXPECT_EQ(added.item, c.item);
    }
}

TEST(AddItems, AllOrNothing)
{
    // One column of four cells holding a stack of seven planks.
    InventoryGrid column = gridOf(1, 4, 4);
    ASSERT_TRUE(column.placeAt(0, 0, false, itemOf(kindValue(ItemKind::WeatheredPlank), 7)));
    const InventoryGrid before = column;
    // One plank would fill the stack to 8, but the other eight need a second stack and there is no
    // cell for it. The single plank that has room must not be left behind either.
    EXPECT_FALSE(column.addItems(itemOf(kindValue(ItemKind::WeatheredPlank), 9)));
    EXPECT_EQ(column, before);

    struct Case { const char* name; InventoryGrid grid; ItemRecord item; };
    InventoryGrid broken;
    broken.width = 0;
    ItemRecord badCondition = itemOf(kindValue(ItemKind::WeatheredPlank), 1);
    badCondition.condition = 50.0f;  // planks carry no wear
    // Each case breaks one condition and leaves the rest in order, so a refusal points at that
    // condition. The unknown kind is the first value past the last one.
    const Case refusals[] = {
        {"invalid grid", broken, itemOf(kindValue(ItemKind::WeatheredPlank), 1)},
        {"empty kind", InventoryGrid{}, itemOf(kindValue(ItemKind::Empty), 1)},
        {"unknown kind", InventoryGrid{}, itemOf(itemKindCount, 1)},
        {"no units", InventoryGrid{}, itemOf(kindValue(ItemKind::WeatheredPlank), 0)},
        {"invalid item", InventoryGrid{}, badCondition},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        InventoryGrid grid = c.grid;
        EXPECT_FALSE(grid.addItems(c.item));
        EXPECT_EQ(grid, c.grid);
    }

    // Topping up needs no free cell, so one plank still goes into the full column: 7 + 1 = 8.
    ASSERT_TRUE(column.addItems(itemOf(kindValue(ItemKind::WeatheredPlank), 1)));
    EXPECT_EQ(column.entries[0].item.count, 8);
}

TEST(TakeItems, SplitsOrEmptiesAStack)
{
    InventoryGrid pack;
    ASSERT_TRUE(pack.addItems(itemOf(kindValue(ItemKind::CannedFood), 5)));
    ASSERT_TRUE(pack.addItems(itemOf(kindValue(ItemKind::Wrench), 1)));
    // The id is kept because the position of an entry in the list can change.
    const int32_t food = pack.entries[0].id;
    ItemRecord out;
    ASSERT_TRUE(pack.takeItems(food, 2, out));
    EXPECT_EQ(out, itemOf(kindValue(ItemKind::CannedFood), 2));
    EXPECT_EQ(pack.entries[0].item.count, 3);

    const InventoryGrid before = pack;
    const ItemRecord untouched = out;
    // Three cans remain, so asking for four fails outright instead of handing over what is left.
    // Zero units and an unknown id are refused as well.
    EXPECT_FALSE(pack.takeItems(food, 4, out));
    EXPECT_FALSE(pack.takeItems(food, 0, out));
    EXPECT_FALSE(pack.takeItems(99, 1, out));
    EXPECT_FALSE(pack.removeEntry(99, out));
    EXPECT_EQ(pack, before);
    // The caller's record must keep what the last successful take wrote to it.
    EXPECT_EQ(out, untouched);

    // Taking exactly the remaining three removes the entry, which moves the wrench to the front of
    // the list.
    ASSERT_TRUE(pack.takeItems(food, 3, out));
    ASSERT_EQ(pack.entries.size(), 1u);
    EXPECT_EQ(pack.entries[0].item.kind, kindValue(ItemKind::Wrench));
    ASSERT_TRUE(pack.removeEntry(pack.entries[0].id, out));
    EXPECT_EQ(out, itemOf(kindValue(ItemKind::Wrench), 1));
    EXPECT_TRUE(pack.entries.empty());
    EXPECT_EQ(pack.nextEntryId, 3);  // ids are never reused
}

TEST(MoveEntry, MergesWholeStacksOrMovesIntoFreeCells)
{
    InventoryGrid pack;
    // placeAt puts the second plank stack where it is told, so the two stay separate although they
    // are equal items; addItems would have topped up the first.
    ASSERT_TRUE(pack.placeAt(0, 0, false, itemOf(kindValue(ItemKind::WeatheredPlank), 6)));
    ASSERT_TRUE(pack.placeAt(1, 0, false, itemOf(kindValue(ItemKind::WeatheredPlank), 5)));
    ASSERT_TRUE(pack.placeAt(5, 0, false, itemOf(kindValue(ItemKind::Wrench), 1)));
    const int32_t target = pack.entries[0].id;
    const int32_t moving = pack.entries[1].id;
    const InventoryGrid before = pack;

    struct Case { const char* name; int32_t x, y; bool rotated; };
    // The target has room for two of the five planks, and moveEntryWithin does not split a stack.
    // Turned at (2, 0), the stack would cover columns 2 to 5 of row 0 and hit the wrench in column
    // 5.
    const Case refusals[] = {
        {"too little room on the target", 0, 0, false},
        {"inside another entry", 0, 2, false},
        {"onto a different item", 5, 0, false},
        {"off the grid", 9, 3, false},
        {"turned over the wrench", 2, 0, true},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        InventoryGrid grid = before;
        EXPECT_FALSE(grid.moveEntryWithin(moving, c.x, c.y, c.rotated));
        EXPECT_EQ(grid, before);
    }

    // Part of the stack fits on the target.
    InventoryGrid grid = before;
    // The grid is both source and destination here. Two of the five planks move, giving 6 + 2 = 8
    // and leaving 3.
    ASSERT_TRUE(grid.moveItemsTo(moving, grid, 0, 0, false, 2));
    EXPECT_EQ(grid.entries[0].item.count, 8);
    EXPECT_EQ(grid.entries[1].item.count, 3);

    // Turned into free cells.
    ASSERT_TRUE(grid.moveEntryWithin(moving, 6, 5, true));
    EXPECT_EQ(grid.entries[1].cellX, 6);
    EXPECT_EQ(grid.entries[1].cellY, 5);
    EXPECT_TRUE(grid.entries[1].rotated);

    // A whole stack with room merges and its entry goes.
    InventoryGrid merging = before;
    ItemRecord taken;
    // Lowers the target to two planks so that all five can join it, making 7; the emptied entry
    // then disappears and two are left.
    ASSERT_TRUE(merging.takeItems(target, 4, taken));
    ASSERT_TRUE(merging.moveEntryWithin(moving, 0, 0, false));
    ASSERT_EQ(merging.entries.size(), 2u);
    EXPECT_EQ(merging.entries[0].item.count, 7);
}

TEST(MoveEntry, BetweenGridsBothChangeOrNeither)
{
    InventoryGrid pack;
    ASSERT_TRUE(pack.addItems(itemOf(kindValue(ItemKind::CannedFood), 6)));
    const int32_t food = pack.entries[0].id;
    InventoryGrid chest = gridShapeForCells(8);  // 3 x 3, the last cell unusable
    ASSERT_TRUE(chest.addItems(itemOf(kindValue(ItemKind::CannedFood), 3)));
    const InventoryGrid packBefore = pack;
    const InventoryGrid chestBefore = chest;

    struct Case { const char* name; int32_t x, y, n; };
    // Cell (2, 2) has index 8, just past the eight usable ones; it is tried with the whole stack
    // and with part of it, and both must be refused. Moving all six cans onto the three would make
    // nine, one above the limit.
    const Case refusals[] = {
        {"unusable cell", 2, 2, 6},
        {"part onto an unusable cell", 2, 2, 2},
        {"whole stack overfills the target", 0, 0, 6},
        {"more than the stack", 1, 1, 7},
        {"nothing", 1, 1, 0},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        // Both grids start afresh for each case, and both are compared afterwards, so a move that
        // took from one without giving to the other would show.
        InventoryGrid from = packBefore;
        InventoryGrid to = chestBefore;
        EXPECT_FALSE(from.moveItemsTo(food, to, c.x, c.y, false, c.n));
        EXPECT_EQ(from, packBefore);
        EXPECT_EQ(to, chestBefore);
    }

    // Part of the stack merges into the chest's stack, the rest follows to a new entry
    // that takes the chest's next id.
    ASSERT_TRUE(pack.moveItemsTo(food, chest, 0, 0, false, 4));
    EXPECT_EQ(pack.entries[0].item.count, 2);
    EXPECT_EQ(chest.entries[0].item.count, 7);
    // Moves the remaining two cans to a free cell instead of the stack, so the pack loses its
    // entry and the chest gains one.
    ASSERT_TRUE(pack.moveEntryTo(food, chest, 1, 1, false));
    EXPECT_TRUE(pack.entries.empty());
    ASSERT_EQ(chest.entries.size(), 2u);
    EXPECT_EQ(chest.entries[1].id, 2);
    EXPECT_EQ(chest.entries[1].item, itemOf(kindValue(ItemKind::CannedFood), 2));
}

TEST(LegacyLayout, EntriesStopMeasuringByTheirKind)
{
    // Builds an entry with the last flag set, so it occupies its kind's size until the layout is
    // upgraded.
    const auto legacy = [](int32_t id, const ItemRecord& item, int32_t x, int32_t y) {
        return InventoryEntry{id, item, x, y, false, true};
    };
    // A 1 m plank measures 1 x 2 cells, its kind 1 x 4: it converts where it stands.
    InventoryGrid shortPlank;
    shortPlank.nextEntryId = 3;
    // By its kind the plank reaches rows 0 to 3, which leaves the food in row 4 clear of it before
    // and after the change.
    shortPlank.entries = {legacy(1, plankOf(1.0f, 1), 0, 0),
                          legacy(2, itemOf(kindValue(ItemKind::CannedFood), 1), 0, 4)};
    ASSERT_TRUE(shortPlank.upgradeLegacyLayout());
    expectLayout(shortPlank, {{0, 0, false, 1}, {0, 4, false, 1}});
    EXPECT_FALSE(shortPlank.entries[0].kindFootprint);
    EXPECT_FALSE(shortPlank.entries[1].kindFootprint);

    // A 3 m plank measures 1 x 6 and would cover the food: the grid is re-packed,
    // largest first, keeping the list order and ids.
    InventoryGrid longPlank = shortPlank;
    // Measured at six rows, the plank would run over row 4 where the food stands. After re-packing
    // it fills column 0 and the food moves to the top of column 1.
    longPlank.entries[0] = legacy(1, plankOf(3.0f, 1), 0, 0);
    longPlank.entries[1].kindFootprint = true;
    ASSERT_TRUE(longPlank.upgradeLegacyLayout());
    expectLayout(longPlank, {{0, 0, false, 1}, {1, 0, false, 1}});
    EXPECT_FALSE(longPlank.entries[0].kindFootprint);
    EXPECT_EQ(longPlank.entries[1].id, 2);
    EXPECT_TRUE(longPlank.isValid());

    // In a single column there is no room to re-pack: the plank keeps its kind's size.
    InventoryGrid column = gridOf(1, 6, 6);
    column.nextEntryId = 3;
    column.entries = {legacy(1, plankOf(3.0f, 1), 0, 0), legacy(2, itemOf(kindValue(ItemKind::Wrench), 1), 0, 4)};
    // Success does not mean that each entry was converted: the plank still carries the flag, and
    // the grid counts as valid with it.
    ASSERT_TRUE(column.upgradeLegacyLayout());
    expectLayout(column, {{0, 0, false, 1}, {0, 4, false, 1}});
    EXPECT_TRUE(column.entries[0].kindFootprint);
    EXPECT_FALSE(column.entries[1].kindFootprint);
    EXPECT_TRUE(column.isValid());

    // Overlapping even by their kinds' sizes: refused, unchanged.
    InventoryGrid broken = column;
    // Moves the wrench up to row 3, the last row the plank covers by its kind's size.
    broken.entries[1].cellY = 3;
    broken.entries[0].kindFootprint = true;
    broken.entries[1].kindFootprint = true;
    const InventoryGrid before = broken;
    EXPECT_FALSE(broken.isValidLegacyLayout());
    EXPECT_FALSE(broken.upgradeLegacyLayout());
    EXPECT_EQ(broken, before);
}

TEST(Hotbar, ToolsLeftOtherItemsRight)
{
    struct Case { const char* name; int32_t slot; ItemRecord item; bool allowed; };
    ItemRecord wornFood = itemOf(kindValue(ItemKind::CannedFood), 1);
    wornFood.condition = 10.0f;  // food carries no wear
    // Slots run from 0 to 6. The range is checked for an empty record too: it may sit in slot 5
    // but not in slot 7. The shotgun is accepted in slot 6, where a plank also goes, while the
    // wrench is refused in slot 5.
    const Case cases[] = {
        {"wrench in slot 2", 2, itemOf(kindValue(ItemKind::Wrench), 1), true},
        {"wrench in slot 5", 5, itemOf(kindValue(ItemKind::Wrench), 1), false},
        {"plank in slot 0", 0, itemOf(kindValue(ItemKind::WeatheredPlank), 1), false},
        {"plank in slot 6", 6, itemOf(kindValue(ItemKind::WeatheredPlank), 1), true},
        {"shotgun in slot 6", 6, itemOf(kindValue(ItemKind::PumpShotgun), 1), true},
        {"machete in slot 4", 4, itemOf(kindValue(ItemKind::Machete), 1), true},
        {"empty slot 5", 5, ItemRecord{}, true},
        {"slot 7", 7, ItemRecord{}, false},
        {"slot -1", -1, itemOf(kindValue(ItemKind::Wrench), 1), false},
        {"invalid item", 6, wornFood, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canHoldInHotbarSlot(c.slot, c.item), c.allowed);
    }

    // A newly made world must start with a valid hotbar, which serves as the baseline for the two
    // changes below.
    World world;
    EXPECT_TRUE(isValidHotbar(world.hotbar));
    world.hotbar[6] = itemOf(kindValue(ItemKind::PumpShotgun), 1);
    EXPECT_TRUE(isValidHotbar(world.hotbar));
    // One misplaced item makes the entire hotbar invalid, even with the shotgun still correctly in
    // slot 6.
    world.hotbar[1] = itemOf(kindValue(ItemKind::WeatheredPlank), 2);
    EXPECT_FALSE(isValidHotbar(world.hotbar));
}

}  // namespace
}  // namespace korvale
