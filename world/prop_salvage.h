#pragma once

#include "world/inventory_grid.h"
#include "world/item.h"

namespace korvale {

// Salvage turns a world prop into inventory, whole (World::takeProp) or as materials
// (World::dismantleProp); World::findPropInReach is their shared first step and
// World::hasUsableTool their tool test; World::dismantlePlacedPallet takes a placed
// pallet part apart the same way. All or nothing: the acting player's pack and hotbar
// change on copies, and only when everything fits (and a prop can be recorded as
// removed) are the copies written back.

// Puts one item record into working copies of a pack grid and hotbar: into the pack
// (InventoryGrid::addItems), else onto the first hotbar stack that may hold it, equals
// it and has room for the whole count, else into the first empty hotbar slot that may
// hold it. False, both unchanged, when none can take it.
bool stowItem(InventoryGrid& pack, Hotbar& hotbar, const ItemRecord& item);

}  // namespace korvale
