#pragma once
// Which grid an inventory stack lies in on the inventory screen; the inventory-move
// command carries the same numbers for its source and destination.

#include <cstdint>

namespace korvale {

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

}  // namespace korvale
