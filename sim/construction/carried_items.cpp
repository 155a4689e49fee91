/*
 * Puts items into the pack and hotbar and takes tubes out of them. giveCarriedItem may have topped
 * up stacks before it fails, so its callers pass copies and drop them on failure.
 * giveItemToActingPlayer works on the World directly and also differs in order: it fills empty
 * hotbar slots before the pack, not after.
 */
#include "sim/construction/carried_items.h"

#include <algorithm>

#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

bool takeOneFromSlot(Hotbar& hotbar, std::size_t slot, ItemRecord& out)
{
    ItemRecord& held = hotbar[slot];
    if (held.kind != kindValue(ItemKind::FluorescentTube) || held.count < 1) {
        return false;
    }
    out = held;
    out.count = 1;
    // The last tube clears the whole record, so the slot reads as Empty and not as a tube with
    // count 0.
    if (held.count == 1) {
        held = ItemRecord{};
    } else {
        --held.count;
    }
    return true;
}

}  // namespace

bool giveCarriedItem(InventoryGrid& pack, Hotbar& hotbar, const ItemRecord& item)
{
    if (!pack.isValid() || !isValidHotbar(hotbar) || !isValidItemRecord(item) ||
        item.kind == kindValue(ItemKind::Empty)) {
        return false;
    }
    const int32_t limit = itemKindInfo(item.kind).stackLimit;
    int32_t remaining = item.count;
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        ItemRecord& held = hotbar[slot];
        if (held.kind == kindValue(ItemKind::Empty) || !canHoldInHotbarSlot(static_cast<int32_t>(slot), item) ||
            !itemRecordsEqual(held, item)) {
            continue;
        }
        // With a limit of 10, a stack of 8 and 5 to give, 2 are added and 3 remain. The max keeps
        // a stack above its limit from yielding a negative amount.
        const int32_t added = std::min(remaining, std::max(0, limit - held.count));
        held.count += added;
        remaining -= added;
        if (remaining == 0) {
            return true;
        }
    }
    ItemRecord rest = item;
    rest.count = remaining;
    if (pack.addItems(rest)) {
        return true;
    }
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        if (hotbar[slot].kind == kindValue(ItemKind::Empty) && canHoldInHotbarSlot(static_cast<int32_t>(slot), rest)) {
            hotbar[slot] = rest;
            return true;
        }
    }
    return false;
}

bool giveItemToActingPlayer(World& world, const ItemRecord& item)
{
    if (item.kind <= 0 || item.count <= 0) {
        return false;
    }
    Hotbar slots = world.hotbar;
    const int32_t limit = itemKindInfo(item.kind).stackLimit;
    int32_t rest = item.count;
    for (ItemRecord& slot : slots) {
        if (rest > 0 && slot.count > 0 && itemRecordsEqual(slot, item) && slot.count < limit) {
            const int32_t moved = std::min(limit - slot.count, rest);
            slot.count += moved;
            rest -= moved;
        }
    }
    for (int32_t i = 0; i < static_cast<int32_t>(hotbarSlotCount) && rest > 0; ++i) {
        // The slot rule judges one stack, never the whole gift.
        ItemRecord stack = item;
        // With a limit of 10, a rest of 25 fills empty slots with 10, 10 and 5.
        stack.count = std::min(limit, rest);
        if (slots[i].count == 0 && canHoldInHotbarSlot(i, stack)) {
            slots[i] = stack;
            rest -= stack.count;
        }
    }
    if (rest > 0) {
        ItemRecord left = item;
        left.count = rest;
        // The pack comes before the hotbar write, so if it refuses, the topped-up slots are
        // dropped with the copy.
        if (!world.pack.addItems(left)) {
            return false;
        }
    }
    world.hotbar = slots;
    return true;
}

bool takeCarriedTube(InventoryGrid& pack, Hotbar& hotbar, int32_t hotbarSlot, ItemRecord& out)
{
    if (hotbarSlot == -1) {
        for (const InventoryEntry& entry : pack.entries) {
            if (entry.item.kind == kindValue(ItemKind::FluorescentTube)) {
                // Returns at once, so the loop never goes on over entries the take may have
                // changed.
                return pack.takeItems(entry.id, 1, out);
            }
        }
        // The search skips slots 0 to 3; a tube there is taken only when its slot is named.
        for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
            if (takeOneFromSlot(hotbar, slot, out)) {
                return true;
            }
        }
        return false;
    }
    if (hotbarSlot < 0 || hotbarSlot >= static_cast<int32_t>(hotbarSlotCount)) {
        return false;
    }
    return takeOneFromSlot(hotbar, static_cast<std::size_t>(hotbarSlot), out);
}

}  // namespace korvale
