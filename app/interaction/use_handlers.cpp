/*
 * Carries out what a key press does to the thing aimed at or sat in: openings, lights, seats,
 * compartments, vehicles and salvage props. The aimed actions first ask an aim query for a target
 * and return false when there is none they handle, which lets the use key's chain try the next
 * test. Once they have a target they normally return true even if the World refuses, so the press
 * is used up. Some actions change no world state and just set App fields and switch the screen.
 * Those fields are set before setScreen, so the new screen starts from the right target.
 */
#include <cmath>

#include "app/core/app.h"
#include "app/interaction/aim_queries.h"
#include "app/interaction/commands.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/hinged_parts.h"
#include "world/building_layout.h"
#include "world/item_kind.h"

// The small actions the use key, the recover key, L and the seated controls share.
// Online each only sends its command: the result comes with the next snapshot, a
// refusal as the server's notice. Offline each calls the World and shows its sentence.

namespace korvale {

namespace {


// These four kinds are also spelled out in the online half of the use key, so a new seat kind has
// to be added in both places.
bool isSeatPartKind(int32_t kind)
{
    return kind == kindValue(PartKind::DriverSeat) || kind == kindValue(PartKind::PassengerSeat)
           || kind == kindValue(PartKind::DiningChair) || kind == kindValue(PartKind::BusBench);
}

bool isHeadlightKind(int32_t kind)
{
    return kind == kindValue(PartKind::BusBonnet) || kind == kindValue(PartKind::RoadsterFloor);
}

// Leaves out height, so standing above or below the jeep does not count as distance. Offsets of 3
// and 4 give 5.0, which the headlight test already treats as too far.
double groundDistance(const Vec3& a, const Vec3& b)
{
    const double dx = a.x - b.x;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Returns false only when no hinged part is aimed at; a refused swing still returns true. With
// requireOwnVehicle the aim query is asked to limit the targets.
bool App::toggleAimedOpening(bool requireOwnVehicle)
{
    const int32_t target = aimedHingedPart(requireOwnVehicle);
    if (target < 0) {
        return false;
    }
    if (online) {
        sendCommand(toggleOpeningCommand(target));
        return true;
    }
    // Target 0 stands for the jeep's hood, which is not a part and has its own call. Part targets
    // are above 0, and a negative one was turned away above.
    if (target == 0) {
        // A refused swing says nothing: the press is still used up.
        if (world.toggleJeepHood()) {
            showNotice(world.jeepBonnetOpen ? "Opening." : "Closing.");
        }
        return true;
    }
    if (!world.toggleOpenablePart(target)) {
        return true;
    }
    // Looked up after the toggle, so the notice tells the new state.
    const Part* part = world.findPart(target);
    const bool open = part != nullptr && part->isOpen();
    // For the soft top, open means folded away, so it needs its own words.
    if (part != nullptr && part->kind == kindValue(PartKind::RoadsterSoftTop)) {
        showNotice(open ? "Folding top." : "Raising top.");
    } else {
        showNotice(open ? "Opening." : "Closing.");
    }
    return true;
}

// A headlight part found by headlightPart wins over the jeep, and once one is found the jeep is
// not touched, even if the part turns out unusable.
void App::toggleHeadlights()
{
    const int32_t partId = headlightPart();
    if (partId > 0) {
        if (online) {
            sendCommand(headlightsCommand(partId));
            return;
        }
        Part* part = world.findPart(partId);
        if (part == nullptr || !isHeadlightKind(part->kind)) {
            return;
        }
        // Bit 0 of flags is the on state. The exclusive or flips that bit and keeps the rest:
        // flags 6 become 7, then 6 again.
        part->flags ^= 1u;
        audio.playEffect(SoundEffect::Click, 1.0f);
        showNotice((part->flags & 1u) != 0 ? "Headlights on" : "Headlights off");
        return;
    }
    if (!world.jeepPresent) {
        return;
    }
    // Seated, the jeep's lights respond only if the seat belongs to assembly 0. On foot the player
    // must be closer than 5.0 to the jeep.
    if (world.isPlayerSeated() ? world.seatAssemblyId != 0
                               : groundDistance(world.playerPosition, world.jeepPosition) >= 5.0) {
        return;
    }
    if (online) {
        sendCommand(headlightsCommand(0));
        return;
    }
    world.jeepHeadlights = !world.jeepHeadlights;
    audio.playEffect(SoundEffect::Click, 1.0f);
    showNotice(world.jeepHeadlights ? "Headlights on" : "Headlights off");
}

// A switch acts on what it controls, while a lamp aimed at directly is toggled by itself. Offline
// the notices are chosen from the state read before the toggle, so a switch that was on reports
// lights off.
bool App::toggleAimedLight()
{
    const AimedLight light = aimedLight(5.0f);
    if (!light.found) {
        return false;
    }
    if (!light.isSwitch && light.light.lightKind == kindValue(PartKind::FluorescentTroffer)) {
        // Tubes are fitted and taken out on the lighting screen, on- and offline alike.
        lightingTarget = light;
        setScreen(Screen::BuildingLighting);
        return true;
    }
    if (online) {
        sendLightCommand(commandNumber(CommandType::SwitchLight), light, lightSwitchCode(light), 0);
        return true;
    }
    std::string message;
    // A placed switch part is preferred over the building's wall switch when the target carries
    // both.
    if (light.switchPartId != 0 || light.buildingSwitch) {
        const bool done = light.switchPartId != 0 ? world.togglePartSwitch(light.switchPartId, message)
                                                  : world.toggleBuildingSwitch(light.wallSwitch.structure, message);
        showNotice(done ? (light.switchOn ? "Lights off" : "Lights on") : message);
        return true;
    }
    if (world.toggleLight(lightTargetOf(light), message)) {
        showNotice(light.light.on ? "Light off" : "Light on / no fuel or power needed");
    } else {
        showNotice(message);
    }
    return true;
}

bool App::useAimedPart()
{
    const AimHit hit = pickAimed(4.0f);
    const Part* aimed = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
    if (aimed == nullptr) {
        return false;
    }
    // A copy, so kind and id stay usable after World calls that may change the part list.
    const Part part = *aimed;
    std::string message;
    if (isSeatPartKind(part.kind)) {
        if (!world.takeSeatByPart(part.id, message, -1)) {
            showNotice(message);
            return true;
        }
        // Runs only after the seat was granted, so a refusal leaves build mode and placement as
        // they were.
        leaveBuildingForSeat();
        world.playerYaw = 0.0f;
        world.playerPitch = 0.0f;
        showNotice(world.inDriverSeat ? "W/S throttle / A/D steer / Space brake / E stand up"
                                      : "Passenger seat / E stand up");
        return true;
    }
    if (isHingedPartKind(part.kind)) {
        // Aims again through the hinged part query, and its answer is passed on: if that query
        // finds nothing, the press is not used up.
        return toggleAimedOpening(false);
    }
    if (part.kind == kindValue(PartKind::DomeLight)) {
        // Fetched again because part is a copy, and flipping its flag would not reach the world.
        Part* dome = world.findPart(part.id);
        const bool wasOn = (dome->flags & 1u) != 0;
        dome->flags ^= 1u;
        showNotice(wasOn ? "Dome light off" : "Dome light on / brightness 3 of 10");
        return true;
    }
    if (part.kind == kindValue(PartKind::BusSkirtCompartment)) {
        if (!world.isCompartmentOpen(part.id)) {
            showNotice("Open the compartment door first.");
            return true;
        }
        if (online) {
            if (sendCommand(openPartStorageCommand(part.id))) {
                pendingStoragePart = part.id;
            }
            return true;
        }
        // Storage is ensured first and looked up second, so a compartment opened for the first
        // time can be found. The null test covers the case where none could be made.
        world.ensureCompartmentStorage(part.id);
        if (const Storage* storage = world.findStorageOfPart(part.id)) {
            openStorage(storage->id);
        } else {
            showNotice("That compartment is unavailable.");
        }
        return true;
    }
    const bool sawAtLog = part.kind == kindValue(PartKind::DeadwoodLog) &&
                          world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)].kind == kindValue(ItemKind::HandSaw);
    if (part.kind == kindValue(PartKind::Bearing) || isWorkstationPartKind(part.kind) || sawAtLog) {
        workstationPartId = part.id;
        plywoodPageOpen = part.kind == kindValue(PartKind::SawMount);
        storagePageOpen = false;
        setScreen(Screen::Workbench);
        return true;
    }
    return false;
}

bool App::inspectAimedDrivableBuild()
{
    const int32_t vehicle = aimedDrivableBuild();
    if (vehicle < 0) {
        return false;
    }
    inspectedVehicleId = vehicle;
    setScreen(Screen::VehicleInspection);
    return true;
}

// Shared by E and the recover key, which differ in the dismantle flag. A register is searched but
// never dismantled here, and the two shack pieces can be dismantled but not taken whole; other
// props allow both.
bool App::useAimedProp(bool dismantle)
{
    const AimedProp prop = aimedSalvageProp(4.0f);
    if (!prop.found) {
        return false;
    }
    std::string message;
    if (prop.kind == registerPropKind) {
        if (dismantle) {
            showNotice("E opens the register drawer.");
        } else if (online) {
            if (sendCommand(openRegisterCommand(prop.id))) {
                // Kept under the prop's id, apart from the part id used for furniture, and only
                // when the command was sent.
                pendingPropStorageKey = prop.id;
            }
        } else if (const int32_t storage = world.searchRegister(prop.id, message); storage > 0) {
            openStorage(storage);
        } else {
            showNotice(message);
        }
        return true;
    }
    if (dismantle) {
        if (online) {
            sendCommand(dismantlePropCommand(prop.id));
        } else {
            showNotice(world.dismantleProp(prop.id, message) ? "Salvage added to carried inventory." : message);
        }
        return true;
    }
    if (prop.kind == shackBracePropKind || prop.kind == shackRoofPropKind) {
        showNotice("Press X to dismantle this prop for materials.");
        return true;
    }
    if (online) {
        sendCommand(takePropCommand(prop.id));
    } else {
        showNotice(world.takeProp(prop.id, message) ? "Recovered intact. Place it with B or attach it to a build."
                                                   : message);
    }
    return true;
}

void App::sendLightCommand(int32_t type, const AimedLight& light, int32_t value2, int32_t value4)
{
    const std::size_t held = static_cast<std::size_t>(selectedHotbarSlot);
    // Sends the selected slot only if it holds a fluorescent tube. -1 tells that no tube is
    // offered.
    const int32_t slot = world.hotbar[held].kind == kindValue(ItemKind::FluorescentTube) ? selectedHotbarSlot : -1;
    sendCommand(lightCommand(type, light, slot, value2, value4));
}

// Online true means the command was sent, not that the fire pit exists. Offline it means the pit
// was crafted.
bool App::craftFirePit()
{
    if (online) {
        return sendCommand(craftFirePitCommand());
    }
    std::string message;
    if (!world.craftFirePit(message)) {
        showNotice(message);
        return false;
    }
    showNotice("Fire pit crafted. Select it in a held slot and place with B.");
    return true;
}

// Clears the selection, the scroll row and the label being edited, which belong to the storage
// shown before, and then shows the inventory.
void App::openStorage(int32_t storageId)
{
    openStorageId = storageId;
    selectionGrid = InventoryGridKind::None;
    storageScrollRow = 0;
    labelStorageId = 0;
    setScreen(Screen::Inventory);
}

// Drops every building activity at once, since neither a placement nor a stock drag can go on from
// a seat.
void App::leaveBuildingForSeat()
{
    buildMode = false;
    connectionMode = false;
    placement = PlacementState{};
    stockDrag = StockDrag{};
}

}  // namespace korvale
