#pragma once

#include <cstdint>

// Wearing and taking off garments are World members (world/world.h):
// World::wearClothingFromInventory, World::wearClothingFromChest and
// World::removeClothing. Each is all or nothing: false with one sentence, World
// unchanged, when it cannot.

namespace korvale {

// The garments, two to a slot, from the canvas cap to the desert scarf; their slots are
// the clothing-slot column of the item-kind facts.
bool isClothingKind(int32_t itemKind);

// The slot 0..5 of a garment kind; noClothingSlot (6) for any other kind.
uint32_t clothingSlotForKind(int32_t itemKind);

// "Head" .. "Accessory"; "Unknown" above 5.
const char* clothingSlotName(uint32_t slot);

}  // namespace korvale
