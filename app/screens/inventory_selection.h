#pragma once
// Where an inventory stack lies on the inventory screen; the inventory-move command
// carries the same numbers for its source and destination.

#include <cstdint>

#include "app/state/inventory_grid_kind.h"
namespace korvale {

struct ClientCommand;

// One inventory move as the server reads it: count units of the stack id of source
// (an entry id or a held slot; storageId names the open storage) to destination, at
// cell (cellX, cellY) or into heldSlot; -1 leaves the place to the server.
ClientCommand inventoryTransferCommand(InventoryGridKind source, int32_t id, int32_t storageId, int32_t count,
                                       InventoryGridKind destination, int32_t cellX, int32_t cellY,
                                       int32_t heldSlot, bool rotated);

}  // namespace korvale
