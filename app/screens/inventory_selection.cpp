/*
 * Holds one selection as a grid kind, an id, a rotation and a quantity, and looks the stack up in
 * the World each time it is needed instead of keeping a copy. A pick sets these fields, and a move
 * reads them, places the items, takes them from the source and then clears the selection. That
 * order matters, because taking finds its source through the selection. While online a move
 * becomes a command built from the same fields, and the local placing and taking are skipped.
 */
#include "app/screens/inventory_selection.h"

// The inventory selection and every move between the pack, the open storage and the
// held slots. Offline the grid operations are all or nothing and the held-slot checks
// run before anything is taken, so a refused move leaves the World as it was. Online
// each move is one inventory-move command and the World waits for the server.

#include <algorithm>
#include <string>

#include "app/core/app.h"
#include "net/protocol/client_command.h"
#include "world/world.h"

namespace korvale {

namespace {

// Returns a pointer into the grid's own entries, good only until they change, or null when no
// entry has the id.
const InventoryEntry* findEntry(const InventoryGrid& grid, int32_t id)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// A held selection uses its id as an index into the hotbar, so the range is checked before any
// lookup.
bool isHeldSlot(int32_t slot)
{
    return slot >= 0 && slot < static_cast<int32_t>(hotbarSlotCount);
}

// The selected stack in the World given: a pack or storage entry, or a held slot.
ItemRecord lookUpSelection(const World& world, InventoryGridKind grid, int32_t id, int32_t storageId)
{
    const InventoryGrid* source = nullptr;
    if (grid == InventoryGridKind::Pack) {
        source = &world.pack;
    } else if (grid == InventoryGridKind::Storage) {
        const Storage* storage = world.findStorage(storageId);
        source = storage != nullptr ? &storage->contents : nullptr;
    } else if (grid == InventoryGridKind::Held && isHeldSlot(id)) {
        return world.hotbar[static_cast<std::size_t>(id)];
    }
    const InventoryEntry* entry = source != nullptr ? findEntry(*source, id) : nullptr;
    // A missing storage, slot or entry all give the same empty record, which callers recognise by
    // a count below 1.
    return entry != nullptr ? entry->item : ItemRecord{};
}

// A quantity of 0 stands for the whole stack. Of 12 items, quantity 5 gives 5, while 0, 12 or 20
// give 12, so a stack that shrank after the quantity was chosen is never overdrawn.
int32_t effectiveCount(int32_t count, int32_t quantity)
{
    return quantity > 0 && quantity < count ? quantity : count;
}

}  // namespace

// Only fills in the fields and checks nothing. Callers pass -1 for a cell or held slot that does
// not apply to the move.
ClientCommand inventoryTransferCommand(InventoryGridKind source, int32_t id, int32_t storageId, int32_t count,
                                       InventoryGridKind destination, int32_t cellX, int32_t cellY,
                                       int32_t heldSlot, bool rotated)
{
    ClientCommand command;
    command.type = commandNumber(CommandType::TransferItems);
    command.a0 = id;
    command.a1 = storageId;
    command.a2 = heldSlot;
    command.a3 = count;
    command.a5 = inventoryGridNumber(source);
    command.a6 = inventoryGridNumber(destination);
    command.a7 = cellX;
    command.a8 = cellY;
    command.flag = rotated;
    return command;
}

ItemRecord App::selectedItemRecord() const
{
    return lookUpSelection(world, selectionGrid, selectionId, openStorageId);
}

ItemRecord App::selectedItemWithQuantity() const
{
    ItemRecord item = selectedItemRecord();
    item.count = effectiveCount(item.count, moveQuantity);
    return item;
}

// The grid and id must be set before the quantity, because selectedItemRecord looks the stack up
// through them. A split takes half rounded down but at least one: 7 gives 3 and 1 gives 1.
void App::selectInventoryStack(InventoryGridKind grid, int32_t id, bool rotated, bool split)
{
    selectionGrid = grid;
    selectionId = id;
    placeRotated = rotated;
    moveQuantity = split ? std::max(1, selectedItemRecord().count / 2) : 0;
}

// placeRotated may keep its old value, since each new pick sets it.
void App::cancelInventorySelection()
{
    selectionGrid = InventoryGridKind::None;
    selectionId = 0;
    moveQuantity = 0;
}

// True means the command was sent, not that the server accepted it. If sending fails the selection
// stays, so the player can try again.
bool App::sendInventoryTransfer(InventoryGridKind destination, int32_t cellX, int32_t cellY, int32_t heldSlot)
{
    if (selectionGrid == InventoryGridKind::None) {
        return false;
    }
    // The presented World is what the player saw when choosing the count.
    const ClientCommand command =
        inventoryTransferCommand(selectionGrid, selectionId, openStorageId, selectedItemWithQuantity().count,
                                 destination, cellX, cellY, heldSlot, placeRotated);
    if (!sendCommand(command)) {
        return false;
    }
    cancelInventorySelection();
    return true;
}

bool App::moveSelectionToCell(InventoryGridKind grid, int32_t x, int32_t y)
{
    if (online) {
        return sendInventoryTransfer(grid, x, y, -1);
    }
    InventoryGrid* destination = nullptr;
    if (grid == InventoryGridKind::Pack) {
        destination = &world.pack;
    } else if (grid == InventoryGridKind::Storage) {
        Storage* storage = world.findStorage(openStorageId);
        if (storage == nullptr) {
            return false;
        }
        destination = &storage->contents;
    } else {
        // Held slots have no cells; moveSelectionToHeldSlot handles them.
        return false;
    }
    if (selectionGrid == InventoryGridKind::None) {
        return false;
    }
    const ItemRecord moving = selectedItemWithQuantity();
    bool moved = false;
    if (selectionGrid == InventoryGridKind::Held) {
        // The order of the conditions matters: the items are placed first and leave the held slot
        // only if that worked. Placing does not touch the slot, so takeSelectedQuantity arrives at
        // the same count.
        moved = moving.count > 0 && destination->placeAt(x, y, placeRotated, moving) && takeSelectedQuantity();
    } else {
        InventoryGrid* source = &world.pack;
        if (selectionGrid == InventoryGridKind::Storage) {
            Storage* storage = world.findStorage(openStorageId);
            source = storage != nullptr ? &storage->contents : nullptr;
        }
        // Source and destination are the same grid when a stack is only rearranged, so one call
        // has to do both the taking and the placing.
        moved = source != nullptr && moving.count > 0 &&
                source->moveItemsTo(selectionId, *destination, x, y, placeRotated, moving.count);
    }
    // The selection is kept after a refusal, so another cell can be tried at once.
    if (!moved) {
        showNotice("That quantity does not fit there, or the stack is full.");
        return false;
    }
    cancelInventorySelection();
    return true;
}

bool App::moveSelectionToHeldSlot(int32_t slot)
{
    if (online) {
        return sendInventoryTransfer(InventoryGridKind::Held, -1, -1, slot);
    }
    const ItemRecord moving = selectedItemWithQuantity();
    // The slot must be in range before it is used as an index below.
    if (!isHeldSlot(slot) || moving.count < 1) {
        return false;
    }
    if (!canHoldInHotbarSlot(slot, moving)) {
        showNotice(slot < 4 ? "Slots 1-4 accept tools only" : "Slots 5-7 are for held materials and parts");
        return false;
    }
    // Putting a stack back on its own slot only ends the selection. Without this test it would be
    // merged with itself and could be refused for lack of room.
    if (selectionGrid != InventoryGridKind::Held || selectionId != slot) {
        const ItemRecord& held = world.hotbar[static_cast<std::size_t>(slot)];
        // Exactly reaching the limit is allowed: with a limit of 20 and 15 held, 5 more fit and 6
        // are refused.
        if (held.count > 0 &&
            (!itemRecordsEqual(held, moving) || itemKindInfo(moving.kind).stackLimit < moving.count + held.count)) {
            showNotice("That slot needs matching material and dimensions, with room in the stack.");
            return false;
        }
        // Nothing after this can refuse the move, so the items taken here always land in the slot.
        // moving was copied earlier and still holds the count.
        if (!takeSelectedQuantity()) {
            return false;
        }
        ItemRecord& target = world.hotbar[static_cast<std::size_t>(slot)];
        if (target.count > 0) {
            target.count += moving.count;
        } else {
            target = moving;
        }
    }
    cancelInventorySelection();
    return true;
}

// Moves a whole stack without asking for a place. Storage goes to the pack, while pack and held
// stacks go to the open storage; with none open they swap between pack and held slots. It replaces
// any selection, because the move helpers read their source from there.
bool App::quickTransferStack(InventoryGridKind grid, int32_t id)
{
    selectionGrid = grid;
    selectionId = id;
    placeRotated = false;
    moveQuantity = 0;
    const bool storageOpen = openStorageId != 0;
    if (online) {
        // Pack is the starting value because it is right for a stack from storage; the other two
        // sources replace it.
        InventoryGridKind destination = InventoryGridKind::Pack;
        if (grid == InventoryGridKind::Pack) {
            destination = storageOpen ? InventoryGridKind::Storage : InventoryGridKind::Held;
        } else if (grid == InventoryGridKind::Held) {
            destination = storageOpen ? InventoryGridKind::Storage : InventoryGridKind::Pack;
        }
        return sendInventoryTransfer(destination, -1, -1, -1);
    }

    const ItemRecord stack = selectedItemRecord();
    if (stack.count < 1) {
        cancelInventorySelection();
        return false;
    }
    Storage* storage = world.findStorage(openStorageId);
    InventoryGrid* destination = nullptr;
    // Takes the first slot that accepts the whole stack and never spreads it over several. With a
    // limit of 10 and a stack of 6, a matching slot holding 5 is passed over and one holding 4 is
    // used, but an empty slot earlier in the row wins over both. If none fits, destination stays
    // null and the notice below is shown.
    if (grid == InventoryGridKind::Pack && !storageOpen) {
        const int32_t limit = itemKindInfo(stack.kind).stackLimit;
        for (int32_t slot = 0; slot < static_cast<int32_t>(hotbarSlotCount); ++slot) {
            const ItemRecord& held = world.hotbar[static_cast<std::size_t>(slot)];
            const bool room = held.count == 0 || (itemRecordsEqual(held, stack) && limit >= stack.count + held.count);
            if (room && canHoldInHotbarSlot(slot, stack)) {
                return moveSelectionToHeldSlot(slot);
            }
        }
    } else if (grid == InventoryGridKind::Storage) {
        destination = &world.pack;
    } else if (storageOpen) {
        // The id can still be set after the storage has gone; null then leads to the notice and
        // the stack stays put.
        destination = storage != nullptr ? &storage->contents : nullptr;
    } else {
        destination = &world.pack;
    }
    // addItems is all or nothing, so the stack is taken only once it has landed.
    if (destination != nullptr && destination->addItems(stack) && takeSelectedQuantity()) {
        cancelInventorySelection();
        return true;
    }
    cancelInventorySelection();
    showNotice("Destination has no room for that stack.");
    return false;
}

// Removes the chosen count from wherever the selection points, so it must run before the selection
// is cancelled.
bool App::takeSelectedQuantity()
{
    const int32_t n = selectedItemWithQuantity().count;
    if (n < 1) {
        return false;
    }
    if (selectionGrid == InventoryGridKind::Held) {
        // The index needs no check here: a count of at least 1 can only come from a lookup that
        // found the slot in range.
        ItemRecord& held = world.hotbar[static_cast<std::size_t>(selectionId)];
        held.count -= n;
        if (held.count == 0) {
            // Clears the whole record, so an emptied slot keeps no kind or dimensions from the
            // items that left.
            held = ItemRecord{};
        }
        return true;
    }
    InventoryGrid* source = nullptr;
    if (selectionGrid == InventoryGridKind::Pack) {
        source = &world.pack;
    } else if (selectionGrid == InventoryGridKind::Storage) {
        Storage* storage = world.findStorage(openStorageId);
        source = storage != nullptr ? &storage->contents : nullptr;
    }
    ItemRecord taken;
    // The taken items are dropped because the callers already placed, or are about to place, their
    // own copy.
    return source != nullptr && source->takeItems(selectionId, n, taken);
}

}  // namespace korvale
