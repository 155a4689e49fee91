/*
 * Carries out what the player does with a selected item: dropping it, eating or drinking it,
 * wearing or taking off clothing, and labelling a storage; it also opens the character and
 * crafting screens. Each item action first checks or resolves its source, then splits on online.
 * Offline, the World handler fills a message that becomes the notice when it refuses. eatFood
 * passes anything that holds liquid to drinkWater, while clothing and labelling both depend on
 * openStorageInReach, which measures with storageDistance. The selection grid and id, together
 * with openStorageId, tell the drop and eat actions which stack is meant.
 */
#include "app/screens/item_actions.h"

// Item actions of the inventory screen. Offline each calls the World's handler and
// reports its one sentence; online each sends one command and changes nothing here.
// The selection survives anything that did not happen, so the player can try again.

#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/screens/item_names.h"
#include "gfx/input.h"
#include "net/protocol/client_command.h"
#include "sim/characters/vitals.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double dropDistance = 1.3;  // metres in front of the aiming camera

}  // namespace

// The middle is taken in the storage's own coordinates and then converted as one point, so a
// turned storage needs no special handling. Height is ignored: offsets of 3 m in x and 4 m in z
// give 5 m whatever the difference in y.
double storageDistance(const World& world, const Storage& storage)
{
    const Vec3 middle{(storage.minCorner.x + storage.maxCorner.x) * 0.5, (storage.minCorner.y + storage.maxCorner.y) * 0.5,
                      (storage.minCorner.z + storage.maxCorner.z) * 0.5};
    const Vec3 centre = world.storagePointToWorld(storage, middle);
    const double dx = centre.x - world.playerPosition.x;
    const double dz = centre.z - world.playerPosition.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The player's own label wins, then the kind of the parent part, then a register found by search;
// the first match ends the lookup.
std::string storageTitle(const World& world, const Storage& storage)
{
    if (!storage.name.empty()) {
        return storage.name;
    }
    // A parentPartId of 0 means the storage belongs to no part, and a part that cannot be found is
    // treated the same way.
    const Part* part = storage.parentPartId != 0 ? world.findPart(storage.parentPartId) : nullptr;
    if (part != nullptr) {
        switch (static_cast<PartKind>(part->kind)) {
        case PartKind::BusSkirtCompartment:
            return "SKIRT COMPARTMENT";
        case PartKind::PottedTomatoPlant:
            return "PLANTER WATER / ADD WATER BOTTLES";
        case PartKind::DewCollector:
            return "DEW COLLECTOR / WATER BOTTLES";
        case PartKind::CashRegister:
            return "REGISTER DRAWER";
        case PartKind::MetalShelving:
            return "METAL SHELVING";
        case PartKind::StorageCrate:
            return "WOODEN CRATE";
        default:
            // Other part kinds do not end the lookup; they go on to the register search below.
            break;
        }
    }
    // The map is keyed by prop while only the storage id is known here, so the values have to be
    // walked.
    for (const auto& [prop, storageId] : world.searchedRegisters) {
        if (storageId == storage.id) {
            return "REGISTER DRAWER";
        }
    }
    return "";
}

// Looks the storage up afresh on each call, so an id that no longer resolves counts as out of
// reach. The limit is exclusive: at exactly 3.5 m the answer is no.
bool App::openStorageInReach() const
{
    const Storage* storage = world.findStorage(openStorageId);
    return storage != nullptr && storageDistance(world, *storage) < storageActionReach;
}

void App::dropSelectedInventoryItem()
{
    if (screen != Screen::Inventory || selectionGrid == InventoryGridKind::None) {
        return;
    }
    // Copied before anything is dropped, because the closing notice still needs the item's name
    // after the stack has changed and the selection is cleared.
    const ItemRecord item = selectedItemRecord();
    if (selectedItemWithQuantity().count <= 0) {
        return;
    }
    const ViewCamera camera = aimCamera();
    const Vec3 d = camera.target - camera.position;
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Dividing by the length makes the step 1.3 m however far away the target lies: a target 2 m
    // straight along z puts the point 1.3 m along z. With target and position equal there is no
    // direction, so the camera position is used and a division by zero avoided.
    const Vec3 point =
        length > 0.0 ? camera.position + Vec3{d.x / length, d.y / length, d.z / length} * dropDistance : camera.position;
    // Shift drops the whole stack; otherwise the quantity chosen for the selection counts. With 10
    // in the stack and 4 chosen, a plain drop moves 4 and a shifted one 10.
    const bool shift = IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
    const int32_t count = shift ? item.count : selectedItemWithQuantity().count;
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::DropItem);
        command.a5 = inventoryGridNumber(selectionGrid);
        command.a0 = selectionId;
        command.a1 = openStorageId;
        // Only a held item has a slot to name; -1 stands for a pack or storage source.
        command.a2 = selectionGrid == InventoryGridKind::Held ? selectionId : -1;
        command.a3 = count;
        command.pointA = point;
        command.placement.yaw = world.playerYaw;
        if (sendCommand(command)) {
            cancelInventorySelection();
        }
        return;
    }
    std::string message;
    if (!world.dropItem(inventoryGridNumber(selectionGrid), selectionId, openStorageId, count, message,
                        world.playerYaw, 0.0f, 0.0f, point, false)) {
        showNotice(message);
        return;
    }
    cancelInventorySelection();
    audio.playEffect(SoundEffect::Pickup, 0.65f);
    showNotice("Dropped " + itemDisplayName(item) + ".");
}

// Takes the selected item, or the active held slot when fromSelection is false. True means it was
// consumed offline, or online that the command was sent; only then is a selection cleared.
bool App::eatFood(bool fromSelection)
{
    const InventoryGridKind grid = fromSelection ? selectionGrid : InventoryGridKind::Held;
    const int32_t id = fromSelection ? selectionId : selectedHotbarSlot;
    ItemRecord item;
    if (grid == InventoryGridKind::Held) {
        if (id < 0 || id >= static_cast<int32_t>(hotbarSlotCount)) {
            return false;
        }
        item = world.hotbar[static_cast<std::size_t>(id)];
    } else if (grid == InventoryGridKind::Pack || grid == InventoryGridKind::Storage) {
        const Storage* storage = world.findStorage(openStorageId);
        // The pack needs no open storage, so the storage lookup matters only for the storage grid,
        // where a failed lookup leaves source null and ends the action.
        const InventoryGrid* source = grid == InventoryGridKind::Pack ? &world.pack
                                      : storage != nullptr            ? &storage->contents
                                                                      : nullptr;
        if (source == nullptr) {
            return false;
        }
        // When no entry has this id, item stays as it was constructed and is left to the count
        // test below.
        for (const InventoryEntry& entry : source->entries) {
            if (entry.id == id) {
                item = entry.item;
            }
        }
    }
    if (item.count <= 0) {
        return false;
    }

    // This test comes before the food test, so an item with liquid capacity is always drunk from
    // and never reaches eatCarried.
    if (itemLiquidCapacity(item) > 0.0f) {
        LiquidEndpoint vessel{endpointHotbarSlot, id, 0, 0};
        if (grid == InventoryGridKind::Pack) {
            vessel.kind = endpointPackEntry;
        } else if (grid == InventoryGridKind::Storage) {
            // Only a storage entry needs the storage's id beside its own; held slots and pack
            // entries pass 0 there.
            vessel = LiquidEndpoint{endpointStorageEntry, id, openStorageId, 0};
        }
        const bool drank = drinkWater(vessel);
        if (fromSelection && drank) {
            cancelInventorySelection();
        }
        return drank;
    }
    if (!isFoodOrWaterKind(item.kind)) {
        return false;
    }
    // Drinking has already been handled above, so this refusal concerns food alone: a vessel may
    // be used straight from storage.
    if (grid == InventoryGridKind::Storage) {
        showNotice("Move food into your pack or held slots first.");
        return false;
    }
    const int32_t source = grid == InventoryGridKind::Pack ? eatFromPack : eatFromHotbar;
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::EatCarried);
        command.a5 = source;
        command.a0 = id;
        // Nothing sent, nothing eaten: the selection stays for another try.
        if (!sendCommand(command)) {
            return false;
        }
        if (fromSelection) {
            cancelInventorySelection();
        }
        return true;
    }
    std::string message;
    if (!world.eatCarried(source, id, message)) {
        showNotice(message);
        return false;
    }
    showNotice("Ate food / hunger restored.");
    if (fromSelection) {
        cancelInventorySelection();
    }
    return true;
}

// Online, true means only that the command was sent; the notice about restored thirst belongs to
// the offline path, where the result is known at once.
bool App::drinkWater(const LiquidEndpoint& vessel)
{
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::DrinkFromVessel);
        command.a5 = vessel.kind;
        command.a0 = vessel.id;
        command.a1 = vessel.storageId;
        command.worldId = vessel.worldItemId;
        return sendCommand(command);
    }
    std::string message;
    if (!world.drinkFrom(message, vessel)) {
        showNotice(message);
        return false;
    }
    showNotice("Drank water / thirst restored.");
    return true;
}

// Counts held slots and the pack but not the open storage, which lets equipClothing tell a carried
// garment from one that must come out of a chest.
bool App::carriesItem(int32_t itemKind) const
{
    for (const ItemRecord& held : world.hotbar) {
        if (held.kind == itemKind && held.count >= 1) {
            return true;
        }
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        if (entry.item.kind == itemKind && entry.item.count >= 1) {
            return true;
        }
    }
    return false;
}

// A carried garment is preferred to one in the open storage, even when both are available.
bool App::equipClothing(int32_t itemKind)
{
    const bool carried = carriesItem(itemKind);
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::WearGarment);
        command.a0 = itemKind;
        // A storage id is sent only when the garment must come from a storage within reach. The
        // value 0 covers both a carried garment and having no such storage, so online that second
        // case is not refused here.
        command.a1 = carried ? 0 : (openStorageInReach() ? openStorageId : 0);
        return sendCommand(command);
    }
    std::string message;
    bool worn = false;
    if (carried) {
        worn = world.wearClothingFromInventory(itemKind, message);
    } else if (openStorageInReach()) {
        worn = world.wearClothingFromChest(openStorageId, itemKind, message);
    } else {
        message = "Carry this garment or open a nearby clothing chest first.";
    }
    if (!worn) {
        showNotice(message);
        return false;
    }
    showNotice("Equipped " + itemShortName(itemKind));
    return true;
}

// Offline the handler's message explains a refusal; online the result says only whether the
// command was sent.
bool App::unequipClothing(int32_t slot)
{
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::TakeOffGarment);
        command.a0 = slot;
        return sendCommand(command);
    }
    std::string message;
    if (!world.removeClothing(slot, message)) {
        showNotice(message);
        return false;
    }
    showNotice("Clothing returned to your inventory.");
    return true;
}

bool App::labelStorage()
{
    // The label text belongs to labelStorageId. If another storage has been opened since, the ids
    // differ and the text must not be applied to it.
    if (labelStorageId != openStorageId || !openStorageInReach()) {
        showNotice("Move closer to that storage before labelling it.");
        return false;
    }
    // Checked ahead of the online split, so both paths pass on only a name that meets the same
    // rule.
    if (!isValidContainerName(labelText)) {
        showNotice("Use a printable name of at most 48 UTF-8 bytes.");
        return false;
    }
    if (online) {
        ClientCommand command;
        command.type = renameStorageCommand;
        command.a0 = labelStorageId;
        command.text = labelText;
        if (!sendCommand(command)) {
            return false;
        }
    } else {
        std::string message;
        if (!world.renameStorage(labelStorageId, labelText, message)) {
            showNotice(message);
            return false;
        }
    }
    // Reached only after a successful rename or send, so a failure leaves the field focused and
    // its target set for another try.
    labelStorageId = 0;
    focusedFieldId = -1;
    showNotice(online ? "Storage label requested." : "Storage label saved.");
    return true;
}

// Ends the building and moving modes before the screen changes, so that no half-finished
// placement, drag or item selection is carried into it.
void App::openCharacterScreen()
{
    // An id of 0 means nothing is held. A held assembly goes through its own cancel routine, not
    // just a cleared id.
    if (heldAssembly != 0) {
        cancelHeldAssembly();
    }
    selectionGrid = InventoryGridKind::None;
    moveQuantity = 0;
    buildMode = false;
    storageFirstCorner = false;
    placement = PlacementState{};
    stockDrag = StockDrag{};
    // A clothing chest in front of the player is offered when the open one is too far.
    if (!openStorageInReach()) {
        openStorageId = aimedStorage();
    }
    selectedClothingSlot = 0;
    characterPreviewPosture = 0;
    setScreen(Screen::Character);
}

// Also ends connection mode and forgets its link source; openStorageId is left as it stands.
void App::openCraftingMenu()
{
    selectionGrid = InventoryGridKind::None;
    moveQuantity = 0;
    buildMode = false;
    connectionMode = false;
    linkSource = 0;
    placement = PlacementState{};
    stockDrag = StockDrag{};
    setScreen(Screen::PersonalCrafting);
}

}  // namespace korvale
