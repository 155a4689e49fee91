/*
 * Stores item stacks as rectangles on a grid of cells whose last row may be partly filled. Public
 * operations check the whole grid with isValid, then go through a few shared steps: fitsAt and
 * rectIsFree test a place, findFreeCell searches for one, and placeAtUnchecked either merges into
 * a stack or adds an entry. Ids come from nextEntryId, which grows with each new entry, so an id
 * is not reused within a grid. Moves between grids are built from the same steps, and the hotbar
 * rules at the end stand apart from the grid.
 */
#include "world/inventory_grid.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "world/item_kind.h"

// Grid operations validate first and change nothing on failure; those of several steps
// work on copies and commit them at the end. Rectangles are measured with
// gridEntryFootprint (old-save entries by their kind's table size), new items with
// their measured footprint. Arithmetic on coordinates is 64-bit so that unvalidated
// grids cannot overflow it.

namespace korvale {

namespace {

// nextEntryId may reach this value but no entry is given it, so the increment after adding an
// entry cannot overflow.
constexpr int32_t lastEntryId = std::numeric_limits<int32_t>::max();

bool isItemKind(int32_t kind)
{
    return kind > kindValue(ItemKind::Empty) && kind < itemKindCount;
}

struct Rect {
    int64_t x, y, w, h;
};

bool rectFitsGrid(const InventoryGrid& grid, const Rect& r)
{
    // The last condition handles a short bottom row by counting cells up to the rectangle's bottom
    // right corner. With 10 cells at width 4, row 2 has two cells: a 1 x 1 item at (1, 2) gives 1
    // + 1 + 4 * 2 = 10 and fits, while at (2, 2) it gives 11 and does not.
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= grid.width && r.y + r.h <= grid.height
        && r.x + r.w + int64_t{grid.width} * (r.y + r.h - 1) <= grid.cellCount;
}

bool rectsOverlap(const Rect& a, const Rect& b)
{
    // The edges are half open, so rectangles that merely touch do not overlap.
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
        // Valid entry ids start at 1, so 0 stands for ignoring nobody.
        if (ignoredId != 0 && entry.id == ignoredId) {
            continue;
        }
        if (rectsOverlap(r, entryRect(entry))) {
            return false;
        }
    }
    return true;
}

bool shapeIsValid(const InventoryGrid& grid)
{
    const auto inRange = [](int32_t v) { return v >= 1 && v <= maxGridCells; };
    if (!inRange(grid.width) || !inRange(grid.height) || !inRange(grid.cellCount) || grid.nextEntryId <= 0) {
        return false;
    }
    const int64_t area = int64_t{grid.width} * grid.height;
    // The cells must reach into the last row without overfilling it: width 4 and height 3 allow 9
    // to 12 cells. The bound on the area also keeps cell indexes inside the fixed array that
    // isValid uses.
    return area <= maxGridCells && area >= grid.cellCount
        && int64_t{grid.width} * (grid.height - 1) < grid.cellCount
        && grid.entries.size() <= static_cast<std::size_t>(grid.cellCount);
}

InventoryEntry* findEntry(InventoryGrid& grid, int32_t entryId)
{
    for (InventoryEntry& entry : grid.entries) {
        if (entry.id == entryId) {
            return &entry;
        }
    }
    return nullptr;
}

// Matches an entry's top left cell alone. Dropping a stack on another cell that a large entry
// covers is thus a collision, not a merge.
InventoryEntry* entryStartingAt(InventoryGrid& grid, int32_t x, int32_t y, int32_t exceptId)
{
    for (InventoryEntry& entry : grid.entries) {
        if (entry.id != exceptId && entry.cellX == x && entry.cellY == y) {
            return &entry;
        }
    }
    return nullptr;
}

void eraseEntry(InventoryGrid& grid, int32_t entryId)
{
    const auto found = std::find_if(grid.entries.begin(), grid.entries.end(),
        [entryId](const InventoryEntry& entry) { return entry.id == entryId; });
    if (found != grid.entries.end()) {
        // Erasing shifts the later entries, so pointers into grid.entries must not be used after
        // this.
        grid.entries.erase(found);
    }
}

bool roomForAll(const InventoryEntry& target, int32_t count)
{
    // Widened to 64 bits so that two large counts cannot overflow before the comparison.
    return int64_t{target.item.count} + count <= itemKindInfo(target.item.kind).stackLimit;
}

// First free position scanning rows from the top and columns from the left.
bool findFreeCell(const InventoryGrid& grid, int32_t w, int32_t h, int32_t& x, int32_t& y)
{
    for (int32_t row = 0; row < grid.height; ++row) {
        for (int32_t column = 0; column < grid.width; ++column) {
            if (rectIsFree(grid, {column, row, w, h}, 0)) {
                x = column;
                y = row;
                return true;
            }
        }
    }
    return false;
}

int32_t measuredArea(const ItemRecord& item)
{
    const auto [w, h] = itemGridFootprint(false, item);
    return w * h;
}

}  // namespace

// Picks the smallest square side that holds n cells, caps the width and lets the height grow
// instead. 30 cells give 6 x 5; 200 cells would need a side of 15, are capped at 12 and get 17
// rows, the last one partial. A count out of range gives a grid of zero size, which isValid
// rejects.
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

// Marks each entry's cells in a coverage table, so an overlap shows up as a cell marked twice and
// no pair of entries has to be compared. Each rectangle is checked against the grid before its
// cells are marked, which keeps the index in bounds.
bool InventoryGrid::isValid() const
{
    if (!shapeIsValid(*this)) {
        return false;
    }
    std::array<bool, maxGridCells> covered{};
    // Sorted once at the end: the validator runs this over every grid of a World.
    std::vector<int32_t> ids;
    ids.reserve(entries.size());
    for (const InventoryEntry& entry : entries) {
        if (entry.id <= 0 || entry.id >= nextEntryId || !isItemKind(entry.item.kind)
            || !isValidItemRecord(entry.item) || entry.cellX < 0 || entry.cellY < 0) {
            return false;
        }
        const Rect r = entryRect(entry);
        if (!rectFitsGrid(*this, r)) {
            return false;
        }
        ids.push_back(entry.id);
        for (int64_t y = r.y; y < r.y + r.h; ++y) {
            for (int64_t x = r.x; x < r.x + r.w; ++x) {
                bool& cell = covered[static_cast<std::size_t>(y * width + x)];
                if (cell) {
                    return false;
                }
                cell = true;
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    // Equal ids are neighbours after sorting, so one pass finds duplicates.
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

bool InventoryGrid::isValidLegacyLayout() const
{
    InventoryGrid legacy = *this;
    for (InventoryEntry& entry : legacy.entries) {
        entry.kindFootprint = true;
    }
    return legacy.isValid();
}

// Moves entries from their kind's table size to their measured size in two attempts: first each in
// its place, then, if some do not fit, a full repack from an empty grid. If the repack fails too,
// the result of the first attempt stands, with a mix of both sizes. It returns false only when the
// old layout is invalid, so true does not mean that every entry was converted.
bool InventoryGrid::upgradeLegacyLayout()
{
    if (!isValidLegacyLayout()) {
        return false;
    }
    InventoryGrid converted = *this;
    for (InventoryEntry& entry : converted.entries) {
        entry.kindFootprint = true;
    }
    bool anyLeft = false;
    for (InventoryEntry& entry : converted.entries) {
        const auto [w, h] = itemGridFootprint(entry.rotated, entry.item);
        // The entry's own id is ignored, since its old rectangle would otherwise block the new
        // one.
        if (rectIsFree(converted, {entry.cellX, entry.cellY, w, h}, entry.id)) {
            entry.kindFootprint = false;  // later entries see this one measured
        } else {
            anyLeft = true;
        }
    }
    if (!anyLeft) {
        *this = std::move(converted);
        return true;
    }

    std::vector<std::size_t> order(converted.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Larger items go first, while there is still unbroken room; the stable sort keeps entries of
    // equal area in their stored order.
    std::stable_sort(order.begin(), order.end(), [&converted](std::size_t a, std::size_t b) {
        return measuredArea(converted.entries[a].item) > measuredArea(converted.entries[b].item);
    });
    InventoryGrid packed = converted;
    packed.entries.clear();
    // Packing runs in order of size, so results are written back by index here to keep the entries
    // in their stored order.
    std::vector<InventoryEntry> placed = converted.entries;
    for (const std::size_t i : order) {
        InventoryEntry entry = converted.entries[i];
        entry.kindFootprint = false;
        bool found = false;
        // The present orientation is tried first, so an item is turned only when it finds no place
        // as it is.
        for (const bool rotated : {entry.rotated, !entry.rotated}) {
            const auto [w, h] = itemGridFootprint(rotated, entry.item);
            int32_t x = 0;
            int32_t y = 0;
            if (findFreeCell(packed, w, h, x, y)) {
                entry.cellX = x;
                entry.cellY = y;
                entry.rotated = rotated;
                found = true;
                break;
            }
        }
        if (!found) {
            *this = std::move(converted);  // those that could not convert keep their kind's size
            return true;
        }
        packed.entries.push_back(entry);
        placed[i] = entry;
    }
    converted.entries = std::move(placed);
    *this = std::move(converted);
    return true;
}

// Tests the place alone: neither the grid nor the item is validated here, so callers do that
// first.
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

// Asks for free space and knows nothing of merging: a cell where an equal stack starts gives false
// unless that stack is the ignored one, although placeAt might accept it.
bool InventoryGrid::canPlaceIgnoring(int32_t x, int32_t y, bool rotated, int32_t ignoredId,
                                     const ItemRecord& item) const
{
    return isValid() && isItemKind(item.kind) && isValidItemRecord(item)
        && fitsAt(x, y, rotated, ignoredId, false, item);
}

bool InventoryGrid::placeAt(int32_t x, int32_t y, bool rotated, const ItemRecord& item)
{
    if (!isValid() || !isItemKind(item.kind) || !isValidItemRecord(item)) {
        return false;
    }
    return placeAtUnchecked(x, y, rotated, item);
}

// Requires a grid and an item that the caller has already validated. If an entry starts at the
// cell, the call either merges the full count into it or fails, and rotated plays no part;
// otherwise a new entry with a measured footprint is added. Nothing is changed on failure.
bool InventoryGrid::placeAtUnchecked(int32_t x, int32_t y, bool rotated, const ItemRecord& item)
{
    if (InventoryEntry* target = entryStartingAt(*this, x, y, 0)) {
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

// Tops up equal stacks in entry order, then splits the rest into new stacks of at most the limit.
// With a limit of 10 and one stack of 7, adding 25 puts 3 on that stack and creates stacks of 10,
// 10 and 2. If the last of them finds no room, none of the 25 is added.
bool InventoryGrid::addItems(const ItemRecord& item)
{
    if (!isValid() || !isItemKind(item.kind) || item.count < 1) {
        return false;
    }
    ItemRecord unit = item;
    // The count may exceed one stack, so the record is validated as a single item.
    unit.count = 1;
    if (!isValidItemRecord(unit)) {
        return false;
    }
    const int32_t limit = itemKindInfo(item.kind).stackLimit;
    // A limit of 0 would produce chunks without items, and remaining would not go down.
    if (limit < 1) {
        return false;
    }
    InventoryGrid work = *this;
    int32_t remaining = item.count;
    for (InventoryEntry& entry : work.entries) {
        if (remaining == 0) {
            break;
        }
        if (!itemRecordsEqual(entry.item, item) || entry.item.count >= limit) {
            continue;
        }
        const int32_t moved = std::min(limit - entry.item.count, remaining);
        entry.item.count += moved;
        remaining -= moved;
    }
    while (remaining > 0) {
        ItemRecord chunk = item;
        chunk.count = std::min(limit, remaining);
        bool placed = false;
        for (const bool rotated : {false, true}) {
            const auto [w, h] = itemGridFootprint(rotated, chunk);
            if (rotated && w == h) {
                break;  // a square footprint gains nothing by turning
            }
            int32_t x = 0;
            int32_t y = 0;
            if (findFreeCell(work, w, h, x, y)) {
                // No entry starts at a free cell, so this adds a new one; it can still fail when
                // the ids have run out.
                placed = work.placeAtUnchecked(x, y, rotated, chunk);
                break;
            }
        }
        if (!placed) {
            return false;
        }
        remaining -= chunk.count;
    }
    *this = std::move(work);
    return true;
}

bool InventoryGrid::takeItems(int32_t entryId, int32_t n, ItemRecord& out)
{
    if (!isValid() || n < 1) {
        return false;
    }
    InventoryEntry* entry = findEntry(*this, entryId);
    if (entry == nullptr || entry->item.count < n) {
        return false;
    }
    // Copied before the entry can be erased below; out is left untouched on every failing path.
    out = entry->item;
    out.count = n;
    entry->item.count -= n;
    if (entry->item.count == 0) {
        eraseEntry(*this, entryId);
    }
    return true;
}

bool InventoryGrid::removeEntry(int32_t entryId, ItemRecord& out)
{
    if (!isValid()) {
        return false;
    }
    const InventoryEntry* entry = findEntry(*this, entryId);
    if (entry == nullptr) {
        return false;
    }
    out = entry->item;
    eraseEntry(*this, entryId);
    return true;
}

// Merges into an equal stack that starts at the target cell, or else shifts the entry, which may
// overlap its own old place or turn on the spot. A shifted entry keeps its id and its kind of
// footprint.
bool InventoryGrid::moveEntryWithin(int32_t entryId, int32_t x, int32_t y, bool rotated)
{
    if (!isValid() || findEntry(*this, entryId) == nullptr) {
        return false;
    }
    InventoryGrid work = *this;
    InventoryEntry* moving = findEntry(work, entryId);
    if (InventoryEntry* target = entryStartingAt(work, x, y, entryId)) {
        if (!itemRecordsEqual(target->item, moving->item) || !roomForAll(*target, moving->item.count)) {
            return false;
        }
        // The count is added before the erase, which would leave both target and moving pointing
        // at the wrong entry or past the end.
        target->item.count += moving->item.count;
        eraseEntry(work, entryId);
    } else {
        if (!work.fitsAt(x, y, rotated, entryId, moving->kindFootprint, moving->item)) {
            return false;
        }
        moving->cellX = x;
        moving->cellY = y;
        moving->rotated = rotated;
    }
    *this = std::move(work);
    return true;
}

bool InventoryGrid::moveEntryTo(int32_t entryId, InventoryGrid& other, int32_t x, int32_t y, bool rotated)
{
    // Without this branch the copy of other would still hold the entry, and committing it would
    // leave the stack in the grid twice.
    if (&other == this) {
        return moveEntryWithin(entryId, x, y, rotated);
    }
    if (!isValid() || !other.isValid()) {
        return false;
    }
    const InventoryEntry* entry = findEntry(*this, entryId);
    if (entry == nullptr) {
        return false;
    }
    InventoryGrid target = other;
    // The entry gets a new id in the other grid and is measured anew, so one that still had its
    // kind's size may need a different space there.
    if (!target.placeAtUnchecked(x, y, rotated, entry->item)) {
        return false;
    }
    eraseEntry(*this, entryId);
    other = std::move(target);
    return true;
}

bool InventoryGrid::moveItemsTo(int32_t entryId, InventoryGrid& other, int32_t x, int32_t y, bool rotated,
                                int32_t n)
{
    if (!isValid() || !other.isValid() || n < 1) {
        return false;
    }
    const InventoryEntry* entry = findEntry(*this, entryId);
    if (entry == nullptr || entry->item.count < n) {
        return false;
    }
    // A full stack moves as an entry, so no remainder with a count of 0 is left behind.
    if (entry->item.count == n) {
        return moveEntryTo(entryId, other, x, y, rotated);
    }
    InventoryGrid source = *this;
    InventoryEntry* remainder = findEntry(source, entryId);
    remainder->item.count -= n;
    ItemRecord split = remainder->item;
    split.count = n;
    if (!isItemKind(split.kind) || !isValidItemRecord(split)) {
        return false;
    }
    // Within one grid the remainder keeps its place while the split part is set down, so the two
    // cannot overlap. Dropping the part on the remainder's own start cell merges it back.
    if (&other == this) {
        if (!source.placeAtUnchecked(x, y, rotated, split)) {
            return false;
        }
        *this = std::move(source);
        return true;
    }
    InventoryGrid target = other;
    if (!target.placeAtUnchecked(x, y, rotated, split)) {
        return false;
    }
    *this = std::move(source);
    other = std::move(target);
    return true;
}

bool canHoldInHotbarSlot(int32_t slot, const ItemRecord& item)
{
    if (slot < 0 || slot >= static_cast<int32_t>(hotbarSlotCount) || !isValidItemRecord(item)) {
        return false;
    }
    // An empty slot, the machete and the pump shotgun are allowed in every slot, ahead of the
    // division into tools and other items.
    if (item.kind == kindValue(ItemKind::Empty) || item.kind == kindValue(ItemKind::Machete) ||
        item.kind == kindValue(ItemKind::PumpShotgun)) {
        return true;
    }
    const bool tool = itemKindInfo(item.kind).isTool;
    // Slots 0..3 take tools and the later ones take everything else.
    return slot <= 3 ? tool : !tool;
}

bool isValidHotbar(const Hotbar& hotbar)
{
    for (std::size_t slot = 0; slot < hotbar.size(); ++slot) {
        if (!canHoldInHotbarSlot(static_cast<int32_t>(slot), hotbar[slot])) {
            return false;
        }
    }
    return true;
}

}  // namespace korvale
