#include "world/inventory_grid.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

#include "world/item_kind.h"

// Rectangles are measured with gridEntryFootprint (old-save entries by their kind's
// table size), new items with their measured footprint. Arithmetic on coordinates is
// 64-bit so that unvalidated grids cannot overflow it.

namespace korvale {

namespace {

constexpr int32_t lastEntryId = std::numeric_limits<int32_t>::max();

struct Rect {
    int64_t x, y, w, h;
};

bool rectFitsGrid(const InventoryGrid& grid, const Rect& r)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= grid.width && r.y + r.h <= grid.height
        && r.x + r.w + int64_t{grid.width} * (r.y + r.h - 1) <= grid.cellCount;
}

bool rectsOverlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect entryRect(const InventoryEntry& entry)
{
    const auto [w, h] = gridEntryFootprint(entry);
    return {entry.cellX, entry.cellY, w, h};
}

// The rectangle fits the grid and no entry but the ignored one covers any of it.
bool rectIsFree(const InventoryGrid& grid, const Rect& r, int32_t ignoredId)
{
    if (!rectFitsGrid(grid, r)) {
        return false;
    }
    for (const InventoryEntry& entry : grid.entries) {
        if (ignoredId != 0 && entry.id == ignoredId) {
            continue;
        }
        if (rectsOverlap(r, entryRect(entry))) {
            return false;
        }
    }
    return true;
}

InventoryEntry* entryStartingAt(InventoryGrid& grid, int32_t x, int32_t y)
{
    for (InventoryEntry& entry : grid.entries) {
        if (entry.cellX == x && entry.cellY == y) {
            return &entry;
        }
    }
    return nullptr;
}

bool roomForAll(const InventoryEntry& target, int32_t count)
{
    return int64_t{target.item.count} + count <= itemKindInfo(target.item.kind).stackLimit;
}

}  // namespace

InventoryGrid gridShapeForCells(int32_t n)
{
    InventoryGrid grid;
    grid.entries.clear();
    grid.nextEntryId = 1;
    if (n < 1 || n > maxGridCells) {
        grid.width = 0;
        grid.height = 0;
        grid.cellCount = 0;
        return grid;
    }
    int32_t width = 1;
    while (width * width < n) {
        ++width;
    }
    width = std::min(width, n < 217 ? 12 : 24);
    grid.width = width;
    grid.height = (n + width - 1) / width;
    grid.cellCount = n;
    return grid;
}

bool InventoryGrid::fitsAt(int32_t x, int32_t y, bool rotated, int32_t ignoredId, bool useKindFootprint,
                           const ItemRecord& item) const
{
    int32_t w = 0;
    int32_t h = 0;
    if (useKindFootprint) {
        const ItemKindInfo& info = itemKindInfo(item.kind);
        w = rotated ? info.gridHeight : info.gridWidth;
        h = rotated ? info.gridWidth : info.gridHeight;
    } else {
        std::tie(w, h) = itemGridFootprint(rotated, item);
    }
    if (x < 0 || y < 0) {
        return false;
    }
    return rectIsFree(*this, {x, y, w, h}, ignoredId);
}

bool InventoryGrid::placeAtUnchecked(int32_t x, int32_t y, bool rotated, const ItemRecord& item)
{
    if (InventoryEntry* target = entryStartingAt(*this, x, y)) {
        if (!itemRecordsEqual(target->item, item) || !roomForAll(*target, item.count)) {
            return false;
        }
        target->item.count += item.count;
        return true;
    }
    if (nextEntryId == lastEntryId || !fitsAt(x, y, rotated, 0, false, item)) {
        return false;
    }
    entries.push_back(InventoryEntry{nextEntryId, item, x, y, rotated, false});
    ++nextEntryId;
    return true;
}

}  // namespace korvale
