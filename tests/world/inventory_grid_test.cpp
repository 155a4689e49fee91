#include "world/inventory_grid.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace korvale {
namespace {

constexpr int32_t plank = 1;        // 1 x 4, stacks of 8
constexpr int32_t wrench = 4;       // 1 x 2
constexpr int32_t rollBar = 11;     // 4 x 4
constexpr int32_t cannedFood = 52;  // 1 x 1, stacks of 8

ItemRecord itemOf(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

TEST(GridShapeForCells, SquareUpToTheWidthCap)
{
    struct Case { int32_t cells, width, height; };
    const Case cases[] = {
        {1, 1, 1}, {8, 3, 3}, {60, 8, 8}, {216, 12, 18}, {217, 15, 15}, {1728, 24, 72}, {0, 0, 0}, {1729, 0, 0},
        {-5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        const InventoryGrid grid = gridShapeForCells(c.cells);
        EXPECT_EQ(grid.width, c.width);
        EXPECT_EQ(grid.height, c.height);
        EXPECT_EQ(grid.cellCount, c.width == 0 ? 0 : c.cells);
        EXPECT_EQ(grid.nextEntryId, 1);
        EXPECT_TRUE(grid.entries.empty());
    }
}

TEST(FitsAt, RectanglesStayOnUsableCellsAndOffOtherEntries)
{
    // A 10 x 6 grid of 51 cells: only the first cell of the last row is usable.
    InventoryGrid grid;
    grid.cellCount = 51;
    grid.nextEntryId = 3;
    grid.entries.push_back(InventoryEntry{1, itemOf(plank, 1), 0, 0, false, false});  // column 0, rows 0..3
    grid.entries.push_back(InventoryEntry{2, itemOf(plank, 1), 2, 0, false, true});   // by its kind's size

    struct Case { const char* name; int32_t x, y; bool rotated; int32_t ignored; bool kindSize; ItemRecord item; bool fits; };
    const Case cases[] = {
        {"free cell", 1, 0, false, 0, false, itemOf(wrench, 1), true},
        {"over the plank", 0, 3, false, 0, false, itemOf(cannedFood, 1), false},
        {"over the plank it ignores", 0, 3, false, 1, false, itemOf(cannedFood, 1), true},
        {"over an old-save entry", 2, 3, false, 0, false, itemOf(cannedFood, 1), false},
        {"last usable cell", 0, 5, false, 0, false, itemOf(cannedFood, 1), true},
        {"first unusable cell", 1, 5, false, 0, false, itemOf(cannedFood, 1), false},
        {"reaching an unusable cell", 9, 4, false, 0, false, itemOf(wrench, 1), false},
        {"turned into the usable row", 3, 4, true, 0, false, itemOf(wrench, 1), true},
        {"past the right edge", 9, 0, true, 0, false, itemOf(wrench, 1), false},
        {"negative cell", -1, 0, false, 0, false, itemOf(cannedFood, 1), false},
        {"roll bar in the open", 5, 0, false, 0, false, itemOf(rollBar, 1), true},
        {"kind size of a short plank", 1, 1, false, 0, true, [] {
             ItemRecord shortPlank = itemOf(plank, 1);
             shortPlank.sizeX = 1.0f;  // measures 1 x 2, its kind 1 x 4
             return shortPlank;
         }(), true},
        {"kind size reaching the unusable row", 1, 2, false, 0, true, itemOf(plank, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.fitsAt(c.x, c.y, c.rotated, c.ignored, c.kindSize, c.item), c.fits);
    }
}

TEST(PlaceAtUnchecked, MergesOnTheTopLeftCellOrAddsAnEntry)
{
    InventoryGrid grid;
    ASSERT_TRUE(grid.placeAtUnchecked(0, 0, false, itemOf(plank, 6)));
    ASSERT_TRUE(grid.placeAtUnchecked(3, 1, true, itemOf(wrench, 1)));
    ASSERT_EQ(grid.entries.size(), 2u);
    EXPECT_EQ(grid.entries[1], (InventoryEntry{2, itemOf(wrench, 1), 3, 1, true, false}));
    EXPECT_EQ(grid.nextEntryId, 3);

    // Rotation plays no part in a merge onto the top-left cell.
    ASSERT_TRUE(grid.placeAtUnchecked(0, 0, true, itemOf(plank, 2)));
    EXPECT_EQ(grid.entries[0].item.count, 8);

    const InventoryGrid before = grid;
    struct Case { const char* name; int32_t x, y; ItemRecord item; };
    const Case refusals[] = {
        {"stack full", 0, 0, itemOf(plank, 1)},
        {"different item on the top-left cell", 3, 1, itemOf(cannedFood, 1)},
        {"inside another entry", 0, 2, itemOf(cannedFood, 1)},
        {"off the grid", 9, 3, itemOf(plank, 1)},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        InventoryGrid g = before;
        EXPECT_FALSE(g.placeAtUnchecked(c.x, c.y, false, c.item));
        EXPECT_EQ(g, before);
    }

    InventoryGrid spent;
    spent.nextEntryId = std::numeric_limits<int32_t>::max();
    EXPECT_FALSE(spent.placeAtUnchecked(0, 0, false, itemOf(cannedFood, 1)));
    EXPECT_TRUE(spent.entries.empty());
}

}  // namespace
}  // namespace korvale
