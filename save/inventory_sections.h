#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace korvale {

struct InventoryGrid;
struct World;

// The grid block after a "pack" or "chest" line: a "grid" line with width, height,
// cell count, next entry id and entry count, then one "item" line per entry in stored
// order (id, kind, count, cell x, cell y, rotation flag, the three measurements and the
// condition). Finishes, contents and the rest of an item travel in other sections.
void writeInventoryGrid(std::ostream& out, const InventoryGrid& grid);

// Replaces the grid's shape and entries with those read, accepting the item kinds and
// fields of the given save revision; entries come back with kindFootprint clear. False,
// without a sentence, on a malformed block (the calling section words it); the grid may
// then be partly filled. Ids, overlaps and items are left to the World validator.
bool readInventoryGrid(std::istream& in, InventoryGrid& grid, int32_t saveRevision);

// The "inventory_layout 1" section: the kindFootprint flag of every pack entry
// (container 0), then of every entry of each container in the World's order.
void writeInventoryLayout(std::ostream& out, const World& world);

// Called after the word "inventory_layout": names every (container, entry) pair of the
// World exactly once and sets its kindFootprint flag. False with one sentence otherwise.
bool readInventoryLayout(std::istream& in, World& world, std::string& failure);

// For saves without the layout section: the grid must be valid with every entry on its
// kind's footprint, and is then moved to measured footprints where they fit. False with
// one sentence, grid unchanged, when it is not valid that way.
bool applyLegacyInventoryLayout(InventoryGrid& grid, std::string& failure);

}  // namespace korvale
