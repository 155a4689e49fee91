#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/item.h"

namespace korvale {

// One item stack in a grid, covering a rectangle of cells from its top-left cell.
struct InventoryEntry {
    int32_t id = 0;       // 1 <= id < the grid's nextEntryId, unique in the grid
    ItemRecord item;      // never kind 0; count >= 1
    int32_t cellX = 0;    // top-left cell of the rectangle
    int32_t cellY = 0;
    bool rotated = false;        // footprint turned a quarter (width and height swapped)
    bool kindFootprint = false;  // measures with the kind's table size; old saves only
    bool operator==(const InventoryEntry&) const = default;
};

// A rectangular inventory grid. Cells are numbered row by row (index = y * width + x);
// a cell whose index is cellCount or more is not usable. The default is the 10 x 6
// grid of a new backpack.
struct InventoryGrid {
    int32_t width = 10;      // cells across, 1..maxGridCells
    int32_t height = 6;      // rows, 1..maxGridCells
    int32_t cellCount = 60;  // usable cells; the last row holds at least one
    int32_t nextEntryId = 1; // above every entry id; no entry can be added at INT32_MAX
    std::vector<InventoryEntry> entries;  // insertion order, at most cellCount
    bool operator==(const InventoryGrid&) const = default;

    // Every operation below returns false and leaves this grid (and the other grid)
    // exactly as it was when a check fails or room runs out; none reports a sentence.

    // Shape within limits, every entry a valid item of kind 1..116 inside the grid with
    // a unique id below nextEntryId, and no two entries covering one cell.
    bool isValid() const;
    // isValid of a copy in which every entry measures by its kind's table size.
    bool isValidLegacyLayout() const;
    // Old saves: entries whose measured footprint fits where they stand stop measuring
    // by their kind; if any cannot, the grid is re-packed largest first when everything
    // then fits. False only when isValidLegacyLayout fails.
    bool upgradeLegacyLayout();
    // The item's rectangle fits the grid at (x, y) and overlaps no entry but the one
    // with ignoredId (0 ignores none); no validation of grid or item.
    bool fitsAt(int32_t x, int32_t y, bool rotated, int32_t ignoredId, bool useKindFootprint,
                const ItemRecord& item) const;
    // A valid grid, a valid item of kind 1..116 and fitsAt with its measured footprint.
    bool canPlaceIgnoring(int32_t x, int32_t y, bool rotated, int32_t ignoredId, const ItemRecord& item) const;
    // Merges into an equal stack whose top-left cell is (x, y) when the stack limit
    // allows, else adds a new entry there when it fits. placeAt validates grid and item
    // first; placeAtUnchecked does not.
    bool placeAt(int32_t x, int32_t y, bool rotated, const ItemRecord& item);
    bool placeAtUnchecked(int32_t x, int32_t y, bool rotated, const ItemRecord& item);
    // All or nothing: tops up equal stacks in list order, then places new stacks at the
    // first free position, unrotated before rotated. The count may exceed a stack.
    bool addItems(const ItemRecord& item);
    // Takes n units (the entry goes when emptied); out is set only on success.
    bool takeItems(int32_t entryId, int32_t n, ItemRecord& out);
    bool removeEntry(int32_t entryId, ItemRecord& out);
    // Onto another stack's top-left cell the whole stack merges or nothing happens.
    bool moveEntryWithin(int32_t entryId, int32_t x, int32_t y, bool rotated);
    bool moveEntryTo(int32_t entryId, InventoryGrid& other, int32_t x, int32_t y, bool rotated);
    bool moveItemsTo(int32_t entryId, InventoryGrid& other, int32_t x, int32_t y, bool rotated, int32_t n);
};

constexpr int32_t maxGridCells = 1728;

// The acting player's held slots. Slots 0..3 take tools, 4..6 other items; an empty
// slot holds the default item record.
constexpr std::size_t hotbarSlotCount = 7;
using Hotbar = std::array<ItemRecord, hotbarSlotCount>;

// An empty grid for n cells, n in 1..maxGridCells: the smallest square width (at most
// 12 below 217 cells, else 24) and as many rows as needed. Width, height and cell count
// are 0 (an invalid grid) for any other n.
InventoryGrid gridShapeForCells(int32_t n);

// Slots 0..3 take tools, 4..6 other items; the empty item, the machete and the shotgun
// any slot. False for a slot outside 0..6 or an invalid item.
bool canHoldInHotbarSlot(int32_t slot, const ItemRecord& item);
bool isValidHotbar(const Hotbar& hotbar);

}  // namespace korvale
