/*
 * Writes inventory grids, reads them back from older and newer save revisions, and handles a
 * separate section holding one kindFootprint flag per entry. That flag is not on the item line, so
 * readInventoryLayout finds entries by container and entry id, and the pack and storages must be
 * read before it. For a grid in the legacy layout, applyLegacyInventoryLayout checks and upgrades
 * it in place. A reader that fails leaves behind what it had already stored.
 */
#include "save/inventory_sections.h"

#include <istream>
#include <map>
#include <ostream>
#include <utility>

#include "save/kind_limits.h"
#include "save/text_tokens.h"
#include "world/inventory_grid.h"
#include "world/world.h"
#include "world/item_kind.h"

// Grid blocks are read loosely: their shape limits are tested once every entry has been
// read, and ids, positions, overlaps and items only by the World validator. Item kinds
// grew with the save revisions; an item line may name only the kinds its revision knew.
// Revisions 1 to 3 stored no measurements (planks and sheets then had one size) and
// revisions before 7 no condition.

namespace korvale {

namespace {

// Tested before the reserve in readInventoryGrid, so a damaged count cannot ask for a huge
// allocation.
constexpr uint64_t maxGridEntries = maxGridCells;
constexpr int32_t maxReadWidth = 24;
constexpr int32_t maxReadHeight = 72;

// Revisions 1 to 3: the kinds that existed then, each with its one size.
bool readEarlyItem(ItemRecord& item, int32_t saveRevision)
{
    // In revision 2 kind 12 passes and 13 fails. readEntry has already applied saveItemKindLimit,
    // so the stricter of the two limits holds.
    const int32_t highestKind = saveRevision == 2 ? 12 : 16;
    if (item.kind > highestKind) {
        return false;
    }
    // Other kinds keep the sizes a new ItemRecord starts with, since these lines give none.
    if (item.kind == kindValue(ItemKind::WeatheredPlank)) {
        item.sizeX = 1.6f;
        item.sizeY = 0.32f;
        item.sizeZ = 0.1f;
    } else if (item.kind == kindValue(ItemKind::CorrugatedMetalSheet)) {
        item.sizeX = 1.5f;
        item.sizeY = 1.1f;
        item.sizeZ = 0.036f;
    }
    return true;
}

// The line grows with the save revision: up to 3 it ends at the rotated flag, 4 to 6 add three
// sizes, and 7 onwards adds the condition. Reading one value too many or too few would shift every
// token after it.
bool readEntry(std::istream& in, InventoryEntry& entry, int32_t saveRevision)
{
    ItemRecord& item = entry.item;
    if (!expectKeyword(in, "item") || !(in >> entry.id >> item.kind >> item.count >> entry.cellX >> entry.cellY)
        || !readFlag(in, entry.rotated)) {
        return false;
    }
    // The limit is exclusive, and Empty is refused along with everything below it.
    if (item.kind <= kindValue(ItemKind::Empty) || item.kind >= saveItemKindLimit(saveRevision)) {
        return false;
    }
    if (saveRevision <= 3) {
        return readEarlyItem(item, saveRevision);
    }
    if (!(in >> item.sizeX >> item.sizeY >> item.sizeZ)) {
        return false;
    }
    return saveRevision < 7 || static_cast<bool>(in >> item.condition);
}

void writeLayoutLine(std::ostream& out, int32_t containerId, const InventoryEntry& entry)
{
    out << containerId << ' ' << entry.id << ' ' << (entry.kindFootprint ? 1 : 0) << '\n';
}

}  // namespace

// Takes no revision: the sizes and condition are printed every time, which is the line that
// readEntry expects from save revision 7 on.
void writeInventoryGrid(std::ostream& out, const InventoryGrid& grid)
{
    out << "grid " << grid.width << ' ' << grid.height << ' ' << grid.cellCount << ' ' << grid.nextEntryId << ' '
        << static_cast<uint64_t>(grid.entries.size()) << '\n';
    for (const InventoryEntry& entry : grid.entries) {
        const ItemRecord& item = entry.item;
        out << "item " << entry.id << ' ' << item.kind << ' ' << item.count << ' ' << entry.cellX << ' '
            << entry.cellY << ' ' << (entry.rotated ? 1 : 0) << ' ' << item.sizeX << ' ' << item.sizeY << ' '
            << item.sizeZ << ' ' << item.condition << '\n';
    }
}

bool readInventoryGrid(std::istream& in, InventoryGrid& grid, int32_t saveRevision)
{
    uint64_t count = 0;
    if (!expectKeyword(in, "grid") || !(in >> grid.width >> grid.height >> grid.cellCount >> grid.nextEntryId >> count)
        || count > maxGridEntries) {
        return false;
    }
    // Old entries are replaced, not merged. After a failure the grid keeps the new header values
    // and the entries read so far.
    grid.entries.clear();
    grid.entries.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        InventoryEntry entry;
        if (!readEntry(in, entry, saveRevision)) {
            return false;
        }
        grid.entries.push_back(entry);
    }
    // Both bounds are inclusive, so 24 by 72 passes and 25 by 72 does not; cellCount and
    // nextEntryId are passed on as read.
    return grid.width >= 1 && grid.width <= maxReadWidth && grid.height >= 1 && grid.height <= maxReadHeight;
}

void writeInventoryLayout(std::ostream& out, const World& world)
{
    // The total precedes the lines and the reader compares it with its own entries, so this sum
    // and the loops below must cover the same containers.
    std::size_t total = world.pack.entries.size();
    for (const Storage& storage : world.storages) {
        total += storage.contents.entries.size();
    }
    out << "inventory_layout 1 " << static_cast<uint64_t>(total) << '\n';
    for (const InventoryEntry& entry : world.pack.entries) {
        writeLayoutLine(out, 0, entry);
    }
    for (const Storage& storage : world.storages) {
        for (const InventoryEntry& entry : storage.contents.entries) {
            writeLayoutLine(out, storage.id, entry);
        }
    }
}

bool readInventoryLayout(std::istream& in, World& world, std::string& failure)
{
    // Container 0 is the pack. Where a pair occurs twice the first entry keeps it.
    std::map<std::pair<int32_t, int32_t>, InventoryEntry*> unnamed;
    // The map points into the entry vectors, which must not grow or shrink until the last flag is
    // stored.
    for (InventoryEntry& entry : world.pack.entries) {
        unnamed.emplace(std::make_pair(0, entry.id), &entry);
    }
    for (Storage& storage : world.storages) {
        for (InventoryEntry& entry : storage.contents.entries) {
            unnamed.emplace(std::make_pair(storage.id, entry.id), &entry);
        }
    }
    int32_t revision = 0;
    uint64_t count = 0;
    if (!(in >> revision >> count) || revision != 1 || count != unnamed.size()) {
        failure = "Inventory layout footer is incomplete.";
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        int32_t containerId = 0;
        int32_t entryId = 0;
        bool kindFootprint = false;
        if (!(in >> containerId >> entryId) || !readFlag(in, kindFootprint)) {
            failure = "Invalid inventory layout record.";
            return false;
        }
        const auto found = unnamed.find({containerId, entryId});
        if (found == unnamed.end()) {
            failure = "Duplicate or missing inventory entry.";
            return false;
        }
        found->second->kindFootprint = kindFootprint;
        // A named pair leaves the map, so repeating it fails the lookup above, and count
        // successful lines must have covered every pair.
        unnamed.erase(found);
    }
    return true;
}

// The check comes first so that upgradeLegacyLayout runs only on a layout that passed it.
bool applyLegacyInventoryLayout(InventoryGrid& grid, std::string& failure)
{
    if (!grid.isValidLegacyLayout()) {
        failure = "Legacy inventory layout is malformed.";
        return false;
    }
    grid.upgradeLegacyLayout();
    return true;
}

}  // namespace korvale
