#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "sim/mechanics/fluid_mixture.h"
#include "world/finish.h"
#include "world/item_kind.h"

namespace korvale {

struct InventoryEntry;

// One stack of items: what a grid cell, a hotbar slot, a loose item or a pickup holds.
// The default value is the empty slot.
struct ItemRecord {
    int32_t kind = 0;   // item kind 0..116 (ItemKind)
    int32_t count = 0;  // units in the stack; 0 exactly when kind is 0
    // Measured extents in metres: length, width, thickness (for the two wheel kinds
    // diameter, width and the diameter again). All three 0 = the kind's defaults.
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float sizeZ = 0.0f;
    float condition = 100.0f;  // wear 0..100; always 100 for kinds without condition
    Finish finish;
    int32_t loadedShells = 0;  // 0..5 in the pump shotgun; 0 for every other kind
    FluidMixture contents;     // flag clear = the kind's default contents
    float charge = 100.0f;     // percent 0..100; exactly 100 but for the two 12 V batteries
    bool operator==(const ItemRecord&) const = default;
};

// Every rule an item stack keeps: contents fit its capacity, charge, shells, finish and
// condition suit its kind, the count lies in 1..stack limit (0 for the empty slot) and a
// stored size is finite and plausible for the kind. Sizes are checked as stored.
bool isValidItemRecord(const ItemRecord& item);

// What eating or drinking takes from the hands: the water bottle, canned food, tomatoes
// and jerky.
bool isFoodOrWaterKind(int32_t kind);

// A copy of the item whose size is the kind's default when all three stored extents
// are exactly 0; kinds without default measurements keep 0 x 0 x 0.
ItemRecord itemMeasurements(const ItemRecord& item);

// Load migration of old saves: a passenger seat measured like a dining chair becomes
// one (PassengerSeat -> DiningChair); every other field, and every other item, comes back unchanged.
ItemRecord upgradeLegacyChairItem(const ItemRecord& item);

// True when the two stacks may merge: every field but the count matches, contents
// compared as the readers see them and sizes with the kind's defaults filled in.
// Floats compare exactly (a NaN never matches).
bool itemRecordsEqual(const ItemRecord& a, const ItemRecord& b);

// Cells (wide, high) the item covers in an inventory grid; rotated swaps the two.
// Planks, sheets, MBK, plywood and logs measure from their size, 1..64 cells each way.
std::pair<int32_t, int32_t> itemGridFootprint(bool rotated, const ItemRecord& item);

// The footprint of a grid entry: the kind's table size for entries of old saves that
// carry the kind-footprint flag, else the item's own footprint; both follow rotation.
std::pair<int32_t, int32_t> gridEntryFootprint(const InventoryEntry& entry);

// The name a player sees, one line: the kind's name, or for wheels, MBK, fuel tanks and
// pedestal driver seats a name that carries their measurement or capacity.
std::string itemDisplayName(const ItemRecord& item);

// The display name followed by contents, loaded shells, condition and size, one line.
std::string itemDescription(const ItemRecord& item);

}  // namespace korvale
