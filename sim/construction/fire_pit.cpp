/*
 * Counts carried items, crafts a fire pit out of carried stones and adds a lamp to the camp.
 * Crafting works on copies of the pack and hotbar and writes both back together at the end, so a
 * failure on the way costs the player nothing. The lamp goes into the part list only while its
 * flag is unset.
 */
#include "sim/construction/fire_pit.h"

#include <algorithm>

#include "sim/construction/carried_items.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {

int32_t World::countCarried(int32_t itemKind) const
{
    int32_t total = 0;
    for (const ItemRecord& held : hotbar) {
        if (held.kind == itemKind) {
            total += held.count;
        }
    }
    for (const InventoryEntry& entry : pack.entries) {
        if (entry.item.kind == itemKind) {
            total += entry.item.count;
        }
    }
    return total;
}

bool World::craftFirePit(std::string& message)
{
    if (inDriverSeat) {
        message = "Leave the driver seat to craft.";
        return false;
    }
    // Held stones go first, so the pit can take the slot they leave.
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    int32_t needed = stonesPerFirePit;
    for (ItemRecord& held : hotbarCopy) {
        if (needed == 0) {
            break;
        }
        if (held.kind != kindValue(ItemKind::Stone) || held.count < 1) {
            continue;
        }
        // With 5 stones in this slot and 8 needed, all 5 go and 3 are still to come from later
        // slots or the pack.
        const int32_t taken = std::min(needed, held.count);
        needed -= taken;
        held.count -= taken;
        if (held.count == 0) {
            held = ItemRecord{};
        }
    }
    for (std::size_t i = 0; i < packCopy.entries.size() && needed > 0;) {
        const InventoryEntry& entry = packCopy.entries[i];
        if (entry.item.kind != kindValue(ItemKind::Stone)) {
            ++i;
            continue;
        }
        const int32_t taken = std::min(needed, entry.item.count);
        // Worked out before takeItems, which may remove the entry this reference points to. A
        // stack used up leaves i where it is, as the next entry moves into its place.
        const bool emptied = taken == entry.item.count;
        ItemRecord out;
        if (!packCopy.takeItems(entry.id, taken, out)) {
            ++i;
            continue;
        }
        needed -= taken;
        if (!emptied) {
            ++i;
        }
    }
    if (needed > 0) {
        // The 8 is written out here and has to follow stonesPerFirePit.
        message = "A fire pit needs 8 stones.";
        return false;
    }
    ItemRecord pit;
    pit.kind = kindValue(ItemKind::StoneFirePit);
    pit.count = 1;
    pit.condition = 100.0f;
    if (!giveCarriedItem(packCopy, hotbarCopy, pit)) {
        message = "Make room for the crafted fire pit.";
        return false;
    }
    pack = std::move(packCopy);
    hotbar = hotbarCopy;
    message.clear();
    return true;
}

void World::addCampLamp()
{
    // A full part list or used up ids leave the flag unset, so a later call can try again.
    if (campLampAdded || !campEnabled || parts.size() >= maxParts || nextPartId > maxRecordId) {
        return;
    }
    Part lamp;
    lamp.id = nextPartId++;
    lamp.kind = kindValue(PartKind::HangingCampLamp);
    lamp.position = campPosition + campLampOffset;
    lamp.flags = 1;  // lit
    parts.push_back(lamp);
    notePartListChanged(*this);
    campLampAdded = true;
}

}  // namespace korvale
