// The clothing actions work on copies of the grids and held slots they touch and
// write them back only once every step has succeeded. Garments keep their wear: a
// worn slot holds the condition of the item put on, and taking off makes an item of
// the slot's condition.

#include "sim/characters/clothing.h"

#include <cstddef>
#include <string>
#include <utility>

#include "world/inventory_grid.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

// The held slots for items that are not tools; only these carry garments.
constexpr std::size_t firstItemSlot = 4;

ItemRecord garmentItem(int32_t kind, float condition)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = condition;
    return item;
}

// Takes one item of the kind from the first entry holding it; false when none gives one.
bool takeFromFirstEntryOf(InventoryGrid& grid, int32_t kind, ItemRecord& taken)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == kind) {
            return grid.takeItems(entry.id, 1, taken);
        }
    }
    return false;
}

// Into the pack, else into the first empty held item slot.
bool stowGarment(InventoryGrid& pack, Hotbar& hotbar, const ItemRecord& garment)
{
    if (pack.addItems(garment)) {
        return true;
    }
    for (std::size_t slot = firstItemSlot; slot < hotbarSlotCount; ++slot) {
        if (hotbar[slot].kind == kindValue(ItemKind::Empty)) {
            hotbar[slot] = garment;
            return true;
        }
    }
    return false;
}

}  // namespace

bool isClothingKind(int32_t itemKind)
{
    return itemKindFacts(itemKind).clothingSlot != noClothingSlot;
}

uint32_t clothingSlotForKind(int32_t itemKind)
{
    return itemKindFacts(itemKind).clothingSlot;
}

const char* clothingSlotName(uint32_t slot)
{
    static const char* const names[clothingSlotCount] = {"Head", "Torso", "Legs", "Feet", "Hands", "Accessory"};
    return slot < clothingSlotCount ? names[slot] : "Unknown";
}

bool World::wearClothingFromInventory(int32_t itemKind, std::string& message)
{
    message.clear();
    if (!isClothingKind(itemKind)) {
        message = "That item is not clothing.";
        return false;
    }
    const uint32_t slot = clothingSlotForKind(itemKind);
    InventoryGrid newPack = pack;
    Hotbar newHotbar = hotbar;

    ItemRecord taken;
    bool found = takeFromFirstEntryOf(newPack, itemKind, taken);
    for (std::size_t held = firstItemSlot; !found && held < hotbarSlotCount; ++held) {
        if (newHotbar[held].kind == itemKind) {
            taken = newHotbar[held];
            newHotbar[held] = ItemRecord{};
            found = true;
        }
    }
    if (!found) {
        message = "This garment is not in your inventory or held slots.";
        return false;
    }
    if (character.clothing[slot] != 0
        && !stowGarment(newPack, newHotbar, garmentItem(character.clothing[slot], character.clothingCondition[slot]))) {
        message = "Make room to store the garment you are replacing.";
        return false;
    }

    pack = std::move(newPack);
    hotbar = newHotbar;
    character.clothing[slot] = itemKind;
    character.clothingCondition[slot] = taken.condition;
    return true;
}

bool World::wearClothingFromChest(int32_t storageId, int32_t itemKind, std::string& message)
{
    message.clear();
    if (!isClothingKind(itemKind)) {
        message = "That item is not clothing.";
        return false;
    }
    Storage* chest = findStorage(storageId);
    if (chest == nullptr) {
        message = "The clothing chest is no longer available.";
        return false;
    }
    const uint32_t slot = clothingSlotForKind(itemKind);
    InventoryGrid contents = chest->contents;
    ItemRecord taken;
    if (!takeFromFirstEntryOf(contents, itemKind, taken)) {
        message = "This garment is not in that chest.";
        return false;
    }
    if (character.clothing[slot] != 0
        && !contents.addItems(garmentItem(character.clothing[slot], character.clothingCondition[slot]))) {
        message = "Make room in the chest for the garment you are replacing.";
        return false;
    }

    chest->contents = std::move(contents);
    character.clothing[slot] = itemKind;
    character.clothingCondition[slot] = taken.condition;
    return true;
}

bool World::removeClothing(int32_t slot, std::string& message)
{
    message.clear();
    const uint32_t index = static_cast<uint32_t>(slot);
    if (index >= clothingSlotCount) {
        message = "Unknown clothing slot.";
        return false;
    }
    if (character.clothing[index] == 0) {
        message = "That clothing slot is empty.";
        return false;
    }
    InventoryGrid newPack = pack;
    Hotbar newHotbar = hotbar;
    if (!stowGarment(newPack, newHotbar, garmentItem(character.clothing[index], character.clothingCondition[index]))) {
        message = "Make room in your inventory or held slots first.";
        return false;
    }

    pack = std::move(newPack);
    hotbar = newHotbar;
    character.clothing[index] = 0;
    character.clothingCondition[index] = 100.0f;
    return true;
}

}  // namespace korvale
