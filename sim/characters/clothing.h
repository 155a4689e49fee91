#pragma once

#include <cstdint>

// Wearing and taking off garments are World members (world/world.h):
// World::wearClothingFromInventory, World::wearClothingFromChest and
// World::removeClothing. Each is all or nothing: false with one sentence, World
// unchanged, when it cannot.

namespace korvale {

// Garment kinds 29..40, two to a slot: Head 29, 30; Torso 31, 32; Legs 33, 34;
// Feet 35, 36; Hands 37, 38; Accessory 39, 40.
bool isClothingKind(int32_t itemKind);

// The slot 0..5 of a garment kind; 6 (no slot) for any other kind.
uint32_t clothingSlotForKind(int32_t itemKind);

// "Head" .. "Accessory"; "Unknown" above 5.
const char* clothingSlotName(uint32_t slot);

}  // namespace korvale
