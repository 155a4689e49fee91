#pragma once
// Where an inventory stack lies on the inventory screen; the inventory-move command
// carries the same numbers for its source and destination.

#include <cstdint>

namespace korvale {

struct ClientCommand;

enum class InventoryGridKind : int32_t {
    None = -1,
    Pack = 0,
    Storage = 1,  // the open storage's grid
    Held = 2,     // the seven held slots; the id is the slot 0..6
};

constexpr int32_t inventoryGridNumber(InventoryGridKind kind)
{
    return static_cast<int32_t>(kind);
}

// One inventory move as the server reads it: count units of the stack id of source
// (an entry id or a held slot; storageId names the open storage) to destination, at
// cell (cellX, cellY) or into heldSlot; -1 leaves the place to the server.
ClientCommand inventoryTransferCommand(InventoryGridKind source, int32_t id, int32_t storageId, int32_t count,
                                       InventoryGridKind destination, int32_t cellX, int32_t cellY,
                                       int32_t heldSlot, bool rotated);

}  // namespace korvale
