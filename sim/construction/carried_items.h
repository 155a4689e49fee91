#pragma once

#include <cstdint>

#include "world/inventory_grid.h"
#include "world/item.h"

namespace korvale {

struct World;

// The one way every action hands an item back to the acting player: tops up equal
// hotbar stacks (slots 0..6 that may hold it), puts the rest in the pack (all or
// nothing), else whole into the first empty hotbar slot that may hold it. False when
// the pack, hotbar or item is invalid or the rest finds no room; the hotbar may then
// already hold merges, so callers give to copies and discard them on failure.
bool giveCarriedItem(InventoryGrid& pack, Hotbar& hotbar, const ItemRecord& item);

// The whole stack into the acting player's held slots and pack: first tops up held
// slots whose item equals it (itemRecordsEqual) to the stack limit, then fills empty
// slots 0..6 in order that may hold it (canHoldInHotbarSlot) a stack at a time, then
// puts the rest in the pack, all or nothing. False, nothing changed, when the rest
// does not fit or the item is empty.
bool giveItemToActingPlayer(World& world, const ItemRecord& item);

// Takes one fluorescent tube (ItemKind::FluorescentTube), keeping its condition, into out. Hotbar
// slot -1 searches the pack entries in order, then hotbar slots 4, 5 and 6; slot 0..6
// takes from that slot only. False, nothing changed, when there is none.
bool takeCarriedTube(InventoryGrid& pack, Hotbar& hotbar, int32_t hotbarSlot, ItemRecord& out);

}  // namespace korvale
