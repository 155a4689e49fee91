// The use key E is one fixed chain of tests: the first that finds its target acts and
// ends the chain, so the order decides which of several overlapping targets wins. A
// loose item under the reticle always wins on foot, even when it cannot be taken;
// placed tools, pallets and fillers only count with the hands free of building.

#include "app/core/app.h"
#include "app/interaction/commands.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/hinged_parts.h"
#include "world/points_of_interest.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

// Reach of the aim test for placed tools and pallets, and offline also the limit for taking a
// loose item. The later tests reach farther: a filler at 3.4 is missed by this ray but still found
// by its own at 3.5.
constexpr float takeReach = 3.2f;
constexpr float fillerReach = 3.5f;
constexpr float partReach = 4.0f;
// Compared with the kind in the selected hotbar record, so that a saw in hand opens the workbench
// on a log.
constexpr int32_t handSaw = 17;
constexpr int32_t jeepHoodSlot = 7;

bool is(int32_t kind, PartKind partKind)
{
    return kind == kindValue(partKind);
}

// Takes an item kind, not a part kind, so the caller first maps the aimed part to its item. A kind
// that is not listed here falls through to the later tests of the use key.
bool isPlacedToolItem(int32_t itemKind)
{
    switch (itemKind) {
    case kindValue(ItemKind::Wrench):
    case kindValue(ItemKind::Hammer):
    case kindValue(ItemKind::ScrapAxe):
    case kindValue(ItemKind::HandSaw):
    case kindValue(ItemKind::AssemblyTool):
    case kindValue(ItemKind::Machete):
    case kindValue(ItemKind::PumpShotgun):
        return true;
    default:
        return false;
    }
}

}  // namespace

// A branch either acts and returns or lets the next test run. While seated the on-foot blocks are
// skipped, so E then leaves the seat. The loose item, tool, filler, vessel, furnishing, prop and
// hood tests serve both modes; after them the offline block and the online tail run similar lists
// in the same order, so a change to one usually concerns the other.
void App::interact()
{
    const bool seated = world.isPlayerSeated();
    // Free hands means on foot, not in build mode and carrying no assembly. The tests for tools,
    // pallets and fillers need all three; the later ones need only that the player is not seated.
    const bool free = !seated && !buildMode && heldAssembly == 0;
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];

    if (!seated) {
        const std::vector<WorldItem> items = world.worldItemsNear(12.0f, world.playerPosition);
        const int32_t index = aimedPickup(items);
        // A negative index means no item is under the reticle, and the chain goes on. With a hit
        // the return below is reached on every path, including too far away and no room.
        if (index >= 0) {
            const WorldItem& entry = items[static_cast<std::size_t>(index)];
            // Online the command goes out without a reach test here; offline the item must pass
            // the reach test before it is taken.
            if (online) {
                sendCommand(collectItemCommand(entry.id));
            } else if (!world.isItemReachable(entry, takeReach)) {
                showNotice("Move closer to the visible side of that item.");
            } else {
                const ItemRecord item = itemOfWorldItem(entry);
                // The item leaves the world only after the inventory has accepted it. Removing it
                // first would lose it when there is no room.
                if (addItemToInventory(item)) {
                    world.markResourceRemoved(entry.id);
                    showNotice(itemDisplayName(item) + " collected.");
                } else {
                    showNotice("No room. Rearrange inventory or clear a held slot.");
                }
            }
            return;
        }
    }

    if (free) {
        const AimHit hit = pickAimed(takeReach);
        // Part id 0 means the ray met no part, so the lookup is skipped and the pointer stays
        // null.
        const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        if (part != nullptr && isPlacedToolItem(itemKindForPart(part->kind))) {
            const int32_t id = part->id;
            if (online) {
                sendCommand(pickUpPlacedToolCommand(id));
                return;
            }
            // The name is built before the pickup, because the part pointer must not be relied on
            // once the World has been asked to remove the part.
            const std::string name = itemDisplayName(itemFromPart(*part));
            std::string message;
            if (world.pickUpPlacedTool(id, message)) {
                audio.playEffect(SoundEffect::Pickup, 1.0f);
                showNotice("Picked up " + name + ".");
            } else {
                showNotice(message);
            }
            return;
        }
        // Reuses the tool test's ray, so a pallet has the same reach of 3.2.
        if (part != nullptr && is(part->kind, PartKind::WoodenPallet)) {
            recoverConstructionPiece(part->id);
            return;
        }
    }

    // Casts a new ray with the longer reach. In connection mode the filler is skipped, so E can
    // fall through to the tests below.
    if (free && !connectionMode) {
        const AimHit hit = pickAimed(fillerReach);
        const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        if (part != nullptr && is(part->kind, PartKind::RemoteFuelFiller)) {
            // E moves no liquid here, it only tells the player what to do next. The selected
            // record must hold at least one item with a liquid capacity above zero, otherwise the
            // notice asks for a container.
            const bool vessel = screen == Screen::Playing && selected.count >= 1 && itemLiquidCapacity(selected) > 0.0f;
            showNotice(vessel ? "Hold LMB to fill; Shift + LMB to siphon."
                              : "Select a carried liquid container to fill or siphon.");
            return;
        }
    }

    if (!seated) {
        const VesselTarget vessel = pickReticleTarget();
        // The reticle may also report vessels that are not placed parts. Those, and a key with id
        // 0, are left to the later tests.
        if (vessel.present && vessel.key.kind == endpointPlacedPart && vessel.key.id != 0) {
            openVesselScreen(vessel.key.id);
            return;
        }
        const AimedFurnishing furnishing = aimedFurnishing();
        // Here a negative part id means no furnishing, unlike the ray hits above, where 0 means
        // none.
        const Part* part = furnishing.partId >= 0 ? world.findPart(furnishing.partId) : nullptr;
        if (part != nullptr) {
            const int32_t id = part->id;
            std::string message;
            // A plant counts as a harvest only when a fruit slot is aimed at. With slot -1 it
            // drops to the storage branches at the end, like any furnishing without a case of its
            // own.
            if (is(part->kind, PartKind::PottedTomatoPlant) && furnishing.tomatoSlot >= 0) {
                if (online) {
                    sendCommand(pickTomatoCommand(id, furnishing.tomatoSlot));
                } else {
                    showNotice(world.harvestTomato(id, furnishing.tomatoSlot, message) ? "Tomato picked." : message);
                }
            } else if (is(part->kind, PartKind::Bedroll) || is(part->kind, PartKind::CampCot)) {
                if (online) {
                    sendCommand(claimBedCommand(id));
                } else {
                    showNotice(world.claimBed(id, message) ? "Spawn set to this bedroll." : message);
                }
            } else if (is(part->kind, PartKind::SalvagedTable)) {
                showNotice("Place tools on this table, or recover it with X.");
            } else if (online) {
                // The part is remembered as awaiting its storage only if the command was sent, so
                // a failed send leaves no wait behind.
                if (sendCommand(openPartStorageCommand(id))) {
                    pendingStoragePart = id;
                }
            } else {
                // Offline the storage is requested at the moment of use, and only an id above 0 is
                // opened.
                const int32_t storage = world.ensureFurnitureStorage(id);
                if (storage > 0) {
                    openStorage(storage);
                } else {
                    showNotice("That compartment is unavailable.");
                }
            }
            return;
        }
        // The order matters: a drivable build under the reticle opens its inspection, and the prop
        // is tried only when there is none. The false asks for use, not dismantling.
        if (inspectAimedDrivableBuild() || useAimedProp(false)) {
            return;
        }

        const AimHit hit = pickAimed(partReach);
        const Part* aimedPart = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        // The jeep hood gives way to a hinged part under the reticle, which is handled further
        // down. The press ends here whatever the toggle returns.
        if ((aimedPart == nullptr || !isHingedPartKind(aimedPart->kind)) && world.jeepPresent &&
            aimedJeepComponent() == jeepHoodSlot) {
            toggleAimedOpening(false);
            return;
        }
    }

    if (!online) {
        std::string message;
        if (seated) {
            showNotice(world.leaveSeat(message) ? "Left seat." : message);
            return;
        }
        // Evaluated left to right, so a light that takes the press keeps the part behind it from
        // being used as well.
        if (toggleAimedLight() || useAimedPart()) {
            return;
        }
        if (const int32_t radio = aimedRadioBeacon(); radio != 0) {
            radioTarget = radio;
            setScreen(Screen::RadioRadar);
            return;
        }
        if (aimedCampfire()) {
            const bool wasLit = world.campfireLit;
            // Offline the fire is flipped directly, and the old state is kept to choose the
            // notice. Online the same aim sends a command instead.
            world.campfireLit = !wasLit;
            showNotice(wasLit ? "Campfire extinguished" : "Campfire lit. Light and warmth are active.");
            return;
        }
        if (const int32_t storage = aimedStorage(); storage != 0) {
            openStorage(storage);
            return;
        }
        const int32_t seat = aimedJeepSeat();
        // -2 means no jeep seat is aimed at. Seat 0 is the driver's, and any other value is
        // announced as a passenger seat.
        if (seat != -2) {
            if (world.takeSeat(0, seat, message, -1)) {
                // Build mode may still be on here, since this part of the chain does not require
                // free hands. Sitting down ends it and drops the placement in progress.
                buildMode = false;
                placement = PlacementState{};
                showNotice(seat == 0 ? "Driver seat occupied." : "Passenger seat occupied.");
            } else {
                showNotice(message);
            }
        }
        // Offline ends here even if nothing was found, so everything below runs online only.
        return;
    }

    if (seated) {
        sendCommand(leaveSeatCommand());
        return;
    }
    if (toggleAimedLight()) {
        return;
    }
    // The online counterpart of useAimedPart: seats, hinged parts and dome lights become commands,
    // while the workbench is opened locally as a screen.
    const AimHit hit = pickAimed(partReach);
    if (const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr) {
        const int32_t kind = part->kind;
        const int32_t id = part->id;
        if (is(kind, PartKind::DriverSeat) || is(kind, PartKind::PassengerSeat) || is(kind, PartKind::DiningChair) ||
            is(kind, PartKind::BusBench)) {
            sendCommand(takeSeatPartCommand(id));
            return;
        }
        if (isHingedPartKind(kind)) {
            sendCommand(toggleOpeningCommand(id));
            return;
        }
        if (is(kind, PartKind::DomeLight)) {
            sendCommand(domeLightCommand(id));
            return;
        }
        if (is(kind, PartKind::BusSkirtCompartment)) {
            // The door state is read from the local world, so a closed compartment costs no
            // command.
            if (!world.isCompartmentOpen(id)) {
                showNotice("Open the compartment door first.");
            } else if (sendCommand(openPartStorageCommand(id))) {
                pendingStoragePart = id;
            }
            return;
        }
        // A log is a work place only with a saw in the selected slot. Without one it matches
        // nothing here and the tests below still run.
        const bool sawAtLog = is(kind, PartKind::DeadwoodLog) && selected.count >= 1 && selected.kind == handSaw;
        if (isWorkstationPartKind(kind) || is(kind, PartKind::Bearing) || sawAtLog) {
            workstationPartId = id;
            // The saw mount opens the workbench on its plywood page, and other stations open with
            // it off. The storage page is closed so that it does not carry over from an earlier
            // visit.
            plywoodPageOpen = is(kind, PartKind::SawMount);
            storagePageOpen = false;
            setScreen(Screen::Workbench);
            return;
        }
    }
    if (const int32_t radio = aimedRadioBeacon(); radio != 0) {
        radioTarget = radio;
        setScreen(Screen::RadioRadar);
        return;
    }
    if (aimedCampfire()) {
        sendCommand(campfireCommand());
        return;
    }
    if (const int32_t storage = aimedStorage(); storage != 0) {
        openStorage(storage);
        return;
    }
    if (const int32_t seat = aimedJeepSeat(); seat != -2) {
        sendCommand(takeJeepSeatCommand(seat));
        return;
    }
    const std::vector<WorldItem> items = world.worldItemsNear(12.0f, world.playerPosition);
    const int32_t index = aimedPickup(items);
    if (index >= 0) {
        sendCommand(collectItemCommand(items[static_cast<std::size_t>(index)].id));
    }
}

}  // namespace korvale
