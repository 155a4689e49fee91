/*
 * Turns one key press into a sent command when online, or into a direct change to the World and
 * the inventory when offline. recoverAimed sets the order: a pallet or prop for a player on foot,
 * then light fixtures, radio beacon, jeep component and storage, with recoverConstructionPiece as
 * the fallback. Radios, storages and construction pieces are erased only after the inventory has
 * accepted them. The outcome reaches the player as a notice, while recoverAimedFixture's return
 * value tells the chain whether to go on.
 */
#include <algorithm>

#include "app/core/app.h"
#include "app/interaction/aim_queries.h"
#include "app/interaction/commands.h"
#include "app/screens/item_names.h"
#include "sim/construction/carried_items.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/part_removal.h"
#include "sim/construction/radio_beacon.h"
#include "world/item_kind.h"

// The recover key takes built and found things back into the carried inventory: a
// fixed chain in which the first test that finds its target acts and ends the press.
// The two offline recoveries that change the World before the inventory may refuse
// (a jeep component, a construction piece) keep a copy and move it back on failure.

namespace korvale {

namespace {


// The condition is carried over from the recovered object, so picking something up and placing it
// again does not reset its wear.
ItemRecord hardwareItem(int32_t kind, float condition)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = condition;
    return item;
}

}  // namespace

// Plays the pickup sound only on success. On false the caller must keep the source object in the
// World, or put it back, and tell the player why.
bool App::addItemToInventory(const ItemRecord& item)
{
    if (!giveItemToActingPlayer(world, item)) {
        return false;
    }
    audio.playEffect(SoundEffect::Pickup, 0.8f);
    return true;
}

// A partId of 0 means the piece under the aim; recoverAimedFixture passes the id of a wall switch
// instead. Online the target is sent as it is, even when it is 0, and the checks further down run
// only offline.
void App::recoverConstructionPiece(int32_t partId)
{
    const int32_t target = partId != 0 ? partId : pickAimed(5.0f).partId;
    if (online) {
        sendCommand(recoverPartCommand(target));
        return;
    }
    const Part* found = target != 0 ? world.findPart(target) : nullptr;
    if (found == nullptr) {
        showNotice("Aim at a nearby construction piece.");
        return;
    }
    std::string message;
    if (!world.canRemovePart(target, message)) {
        showNotice(message);
        return;
    }
    // A copy is needed because the final notice describes the part after eraseRecoveredPart has
    // taken it out of the World, when found must no longer be read.
    const Part part = *found;
    World before = world;
    if (givePartToActingPlayer(world, part) != PartReturn::Given) {
        world = std::move(before);
        showNotice("Make room for this part and its fitted wheels.");
        return;
    }
    audio.playEffect(SoundEffect::Pickup, 0.8f);
    eraseRecoveredPart(world, target);
    showNotice("Recovered " + itemDescription(itemFromPart(part)) + " with its exact dimensions.");
}

// Returns false only when no light is in reach. A refusal, such as a hitched trailer, still
// returns true, so the press ends with its notice instead of falling through to another target.
bool App::recoverAimedFixture()
{
    const AimedLight light = aimedLight(5.0f);
    if (!light.found) {
        return false;
    }
    const Part* switchPart = light.switchPartId != 0 ? world.findPart(light.switchPartId) : nullptr;
    // A wall switch that is itself a placed part is recovered like any other piece. This comes
    // before the online test because recoverConstructionPiece has its own online path.
    if (switchPart != nullptr && switchPart->kind == kindValue(PartKind::WallLightSwitch)) {
        recoverConstructionPiece(switchPart->id);
        return true;
    }
    if (online) {
        sendLightCommand(commandNumber(CommandType::RemoveLightFixture), light, lightSwitchCode(light), 0);
        return true;
    }
    // A fixture mounted on a part may ride on a trailer, and a hitched build keeps its fixtures
    // until it is unhitched.
    if (const Part* part = light.light.partId > 0 ? world.findPart(light.light.partId) : nullptr) {
        const Assembly* build = world.assemblyById(part->assemblyId);
        if (build != nullptr && build->hitched) {
            showNotice("Unhitch the trailer before removing its fixture.");
            return true;
        }
    }
    std::string message;
    const bool done = light.buildingSwitch ? world.takeBuildingSwitch(light.wallSwitch.structure, message)
                                           : world.removeLightFixture(lightTargetOf(light), message);
    showNotice(done ? "Recovered into carried inventory." : message);
    return true;
}

void App::recoverAimed()
{
    // A seated player skips the pallet and prop tests, and the chain starts at the light fixtures.
    const bool seated = world.isPlayerSeated();
    std::string message;
    if (!seated) {
        const AimHit hit = pickAimed(4.0f);
        const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        if (part != nullptr && part->kind == kindValue(PartKind::WoodenPallet)) {
            if (online) {
                sendCommand(dismantlePalletCommand(part->id));
            } else {
                showNotice(world.dismantlePlacedPallet(part->id, message) ? "Pallet dismantled into timber." : message);
            }
            return;
        }
        if (useAimedProp(true)) {
            return;
        }
    }
    if (recoverAimedFixture()) {
        return;
    }
    const int32_t radioId = aimedRadioBeacon();
    const bool wrenchHeld = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)].kind == kindValue(ItemKind::Wrench);
    // Component 0 is a valid index, so -1 stands for none and the later tests use >= 0. Without a
    // wrench in the selected slot no component can be found.
    const int32_t component = wrenchHeld ? aimedJeepComponent() : -1;
    // Storage is looked up only when neither a radio nor a component was found, which gives those
    // two precedence.
    const int32_t storageId = radioId == 0 && component < 0 ? aimedStorage() : 0;
    if (online) {
        if (radioId != 0) {
            sendCommand(recoverRadioCommand(radioId));
        } else if (component >= 0) {
            sendCommand(removeJeepComponentCommand(component));
        } else if (storageId != 0) {
            sendCommand(recoverStorageCommand(storageId));
        } else {
            // Same command that recoverConstructionPiece(0) would send.
            sendCommand(recoverPartCommand(pickAimed(5.0f).partId));
        }
        return;
    }
    if (radioId != 0) {
        const auto radio = std::find_if(world.beacons.begin(), world.beacons.end(),
                                        [radioId](const RadioBeacon& r) { return r.id == radioId; });
        // The inventory is asked first and the beacon erased second, so a full inventory leaves
        // the radio standing where it was.
        if (addItemToInventory(hardwareItem(kindValue(ItemKind::CampRadio), radio->condition))) {
            world.beacons.erase(radio);
            showNotice("Camp radio recovered");
        } else {
            showNotice("Make room for the camp radio first.");
        }
        return;
    }
    if (component >= 0) {
        World before = world;
        ItemRecord item;
        if (!world.removeJeepComponent(static_cast<uint32_t>(component), item, message)) {
            showNotice(message);
            return;
        }
        if (!addItemToInventory(item)) {
            // The component is already off the jeep at this point; moving the copy back refits it.
            world = std::move(before);
            showNotice("Make room for the component first.");
            return;
        }
        showNotice(itemShortName(item.kind) + " removed. Select it in 5-7 to refit.");
        return;
    }
    if (storageId != 0) {
        const auto storage = std::find_if(world.storages.begin(), world.storages.end(),
                                          [storageId](const Storage& s) { return s.id == storageId; });
        // Only the chest hardware is handed over, so erasing a filled storage would destroy its
        // contents.
        if (!storage->contents.entries.empty()) {
            showNotice("Empty this storage before recovering its hardware.");
            return;
        }
        if (!addItemToInventory(hardwareItem(kindValue(ItemKind::SmallChestHardware), storage->condition))) {
            showNotice("No room for the recovered chest hardware.");
            return;
        }
        // Read before the erase, which invalidates the iterator; the id is still needed to drop an
        // assembly that the storage leaves empty.
        const int32_t assemblyId = storage->assemblyId;
        world.storages.erase(storage);
        world.removeAssemblyIfEmpty(assemblyId);
        showNotice("Empty storage removed; hardware recovered.");
        return;
    }
    recoverConstructionPiece(0);
}

}  // namespace korvale
