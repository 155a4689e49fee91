// The line under the reticle that says what the keys would do with what is aimed at.
// It only reads: the order of the tests mirrors the use and recover chains, group by
// group, so that the prompt names what E or X would actually reach.

#include <cmath>

#include "app/core/app.h"
#include "app/screens/item_names.h"
#include "sim/characters/combat_state.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/hinged_parts.h"
#include "world/jeep_components.h"
#include "world/points_of_interest.h"
#include "world/building_layout.h"

namespace korvale {

namespace {

// These four are item kinds, compared with what the hotbar holds; the helper below compares part
// kinds, a separate numbering.
constexpr int32_t wrench = 4;
constexpr int32_t scrapAxe = 13;
constexpr int32_t handSaw = 17;
constexpr int32_t assemblyTool = 18;
constexpr float takeReach = 3.2f;
constexpr float fillerReach = 3.5f;
constexpr float buildingReach = 4.0f;
constexpr float propReach = 4.0f;
constexpr float lightReach = 5.0f;
constexpr double tippedJeepRange = 6.0;  // metres, horizontal; the line shows only nearer

bool is(int32_t kind, PartKind partKind)
{
    return kind == kindValue(partKind);
}

// The label of the storage carried by the part, followed by " / "; empty without one.
std::string storagePrefix(const World& world, int32_t partId)
{
    const Storage* storage = world.findStorageOfPart(partId);
    return storage != nullptr && !storage->name.empty() ? storage->name + " / " : "";
}

// Any mode other than 0 and 1 reads as CROSSCUT, so an unexpected value still gets a label.
const char* sawModeName(int32_t mode)
{
    switch (mode) {
    case 0:
        return "RIP";
    case 1:
        return "FILET";
    default:
        return "CROSSCUT";
    }
}

}  // namespace

// Tells whether R is free for sleeping. A saw or weapon in the selected slot rules it out in every
// state; for the saw, R changes the cut. A vessel rules it out just while the player is free to
// handle it, so on other screens, in the build modes, with a held assembly or when seated the
// answer is true.
bool App::sleepKeyAvailable()
{
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    if (selected.kind == handSaw || isWeaponKind(selected.kind)) {
        return false;
    }
    if (screen != Screen::Playing || buildMode || connectionMode || heldAssembly != 0 || world.isPlayerSeated()) {
        return true;
    }
    return !(selected.count >= 1 && itemLiquidCapacity(selected) > 0.0f);
}

// A negative group tries groups 0 to 3 in order and returns the first text found; 0 to 3 asks that
// group alone. An empty string means there is nothing to say. Sleeping outranks everything, and
// build mode silences the rest.
std::string App::interactionPrompt(int32_t group)
{
    if (world.sleepingBed >= 0) {
        return "Waiting for everyone to sleep | Space Wake";
    }
    if (buildMode) {
        return "";
    }
    const bool seated = world.isPlayerSeated();
    const bool all = group < 0;
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];

    if (all || group == 0) {
        if (!seated) {
            const std::vector<WorldItem> items = world.worldItemsNear(12.0f, world.playerPosition);
            // The index refers to this very list, so the list must not be rebuilt or reordered
            // between the two calls.
            const int32_t index = aimedPickup(items);
            if (index >= 0) {
                ItemRecord item = itemOfWorldItem(items[static_cast<std::size_t>(index)]);
                // Changes just the copy used for the name; the item in the world keeps its
                // condition.
                item.condition = 100.0f;
                return "E  TAKE " + itemDisplayName(item);
            }
        }
        if (heldAssembly == 0 && !seated) {
            const AimHit hit = pickAimed(takeReach);
            const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
            // Covers tools and weapons that stand as placed parts, which the loose-item search
            // above does not return.
            if (part != nullptr && isToolOrWeaponKind(itemKindForPart(part->kind))) {
                return "E  TAKE " + itemDisplayName(itemFromPart(*part));
            }
            if (part != nullptr && is(part->kind, PartKind::WoodenPallet)) {
                return "Wooden pallet | E Pick up intact | X Dismantle (saw / axe)";
            }
        }
        // Not guarded by seated, unlike its neighbours, so the radar line also appears from a
        // seat.
        if (aimedRadarScreen() != 0) {
            return "K  " + radarPromptText();
        }
        if (!seated) {
            std::string text = vesselPrompt();
            if (!text.empty()) {
                return text;
            }
        }
    }

    // Standing players only, as in group 2. An empty answer from all three helpers lets the later
    // groups speak.
    if ((all || group == 1) && !seated) {
        // One after another: each costs aim rays the first answer makes needless.
        std::string text = furniturePrompt();
        if (text.empty()) {
            text = vehicleInspectPrompt();
        }
        if (text.empty()) {
            text = salvagePropPrompt();
        }
        if (!text.empty()) {
            return text;
        }
    }

    if ((all || group == 2) && !seated) {
        const AimedLight light = aimedLight(lightReach);
        // A found light ends the group whatever its kind, so buildingPrompt is not asked about it.
        // Switches are sorted out first because their text depends on switchOn rather than on the
        // light's own state.
        if (light.found) {
            if (light.isSwitch) {
                return std::string("E ") + (light.switchOn ? "Lights off" : "Lights on") + " | X Recover switch";
            }
            if (is(light.light.lightKind, PartKind::FluorescentTroffer)) {
                return "E Inspect / change tubes | X Recover fixture and tubes";
            }
            const bool firePit = is(light.light.lightKind, PartKind::StoneFirePit);
            const char* action = light.light.on ? (firePit ? "Extinguish fire pit" : "Lamp off")
                                                : (firePit ? "Light fire pit" : "Lamp on");
            return std::string("E ") + action + " | X Recover";
        }
        std::string text = buildingPrompt();
        if (!text.empty()) {
            return text;
        }
    }

    // Open to seated players because the seat lines live here. They come first, so the aim tests
    // below are not reached from the driver or passenger seat.
    if (all || group == 3) {
        if (world.inPassengerSeat) {
            return "E LEAVE SEAT / ALT + WHEEL CAMERA";
        }
        if (world.inDriverSeat) {
            return "E  LEAVE   |   SPACE BRAKE   |   ALT + WHEEL CAMERA   |   L LIGHTS   |   K RADAR";
        }
        const double dx = world.playerPosition.x - world.jeepPosition.x;
        const double dz = world.playerPosition.z - world.jeepPosition.z;
        // Height is left out of the distance: 3 m by 4 m away counts as 5 and shows the line, even
        // on a slope.
        if (world.jeepPresent && world.isJeepTipped() && std::hypot(dx, dz) < tippedJeepRange) {
            return "HOLD V  RIGHT OVERTURNED JEEP / WAIT UNTIL STOPPED";
        }
        if (aimedRadioBeacon() != 0) {
            return "E  CONFIGURE CAMP SIGNAL   |   X  RECOVER RADIO";
        }
        // The tree search comes last in the condition, so it runs only with an axe in hand.
        if (selected.count >= 1 && selected.kind == scrapAxe && aimedTree().found) {
            return "LMB  CHOP DEAD TREE";
        }
        if (selected.count >= 1 && selected.kind == wrench) {
            const int32_t slot = aimedJeepComponent();
            // Component slots start at 0, so a negative value is the one that means nothing is
            // aimed at. The test also makes the unsigned cast below valid.
            if (slot >= 0) {
                return "X  REMOVE " + itemShortName(jeepComponentItemKind(static_cast<uint32_t>(slot)));
            }
        }
        if (aimedCampfire()) {
            return world.campfireLit ? "E  EXTINGUISH CAMPFIRE" : "E  LIGHT CAMPFIRE / NO FUEL NEEDED";
        }
        const int32_t storageId = aimedStorage();
        if (storageId != 0) {
            const Storage* storage = world.findStorage(storageId);
            // A named storage shows its name; an unnamed one, or an id that finds no storage, gets
            // the general line with the recovery hint.
            if (storage != nullptr && !storage->name.empty()) {
                return storage->name + " / E  OPEN STORAGE";
            }
            return "E  OPEN STORAGE   |   X  RECOVER HARDWARE WHEN EMPTY";
        }
        // Here 0 is a real answer, the jeep's own bonnet. Hinged parts of builds are handled by
        // buildingPrompt in group 2.
        if (aimedHingedPart(false) == 0) {
            return world.jeepBonnetOpen ? "E CLOSE BONNET" : "E OPEN BONNET";
        }
        // 0 is the driver seat and -1 the passenger seat; any other value falls through to the
        // check for a missing seat.
        const int32_t seat = aimedJeepSeat();
        if (seat == 0) {
            return "E  SIT IN DRIVER SEAT";
        }
        if (seat == -1) {
            return "E  SIT IN PASSENGER SEAT";
        }
        if (aimedJeepDriverSeatSpot()) {
            return "CHASSIS NEEDS A DRIVER SEAT / SELECT SEAT IN 5-7, THEN LMB";
        }
    }
    return "";
}

// Looks for a fuel filler before any vessel, the same order useLiquidVessel works in, so the text
// matches what the button does. An aimed filler gets an answer even without a vessel in hand: it
// then says what to select.
std::string App::vesselPrompt()
{
    const bool free = !buildMode && !connectionMode && heldAssembly == 0 && !world.isPlayerSeated();
    if (free) {
        const AimHit hit = pickAimed(fillerReach);
        const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        if (part != nullptr && is(part->kind, PartKind::RemoteFuelFiller)) {
            const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
            if (screen == Screen::Playing && selected.count >= 1 && itemLiquidCapacity(selected) > 0.0f) {
                return "HOLD LMB  FILL TANK   |   SHIFT + LMB  SIPHON";
            }
            return "Select a liquid container, then hold LMB to fill or Shift + LMB to siphon.";
        }
    }
    const VesselTarget target = pickReticleTarget();
    // Answers just for vessels that are placed parts. Any other target leaves the text empty, and
    // the later groups are tried.
    if (target.present && target.key.kind == endpointPlacedPart && target.key.id != 0) {
        return "E  INSPECT CONTENTS   |   X  RECOVER VESSEL";
    }
    return "";
}

// Kinds missing from the switch return an empty string on purpose of the chain: interactionPrompt
// then asks about vehicles and salvage props.
std::string App::furniturePrompt()
{
    const AimedFurnishing aimed = aimedFurnishing();
    const Part* part = aimed.partId >= 0 ? world.findPart(aimed.partId) : nullptr;
    if (part == nullptr) {
        return "";
    }
    const std::string prefix = storagePrefix(world, part->id);
    switch (static_cast<PartKind>(part->kind)) {
    case PartKind::PottedTomatoPlant:
        // A slot of 0 or more means that one fruit is aimed at; a negative one means the plant as
        // a whole, which offers its water compartment.
        if (aimed.tomatoSlot >= 0) {
            return world.isTomatoRipe(part->id, aimed.tomatoSlot) ? "E Harvest" : "Growing";
        }
        return prefix + "Growing | E Water compartment";
    case PartKind::DewCollector:
        return prefix + "E Open dew collector";
    case PartKind::Bedroll:
    case PartKind::CampCot:
        // Sleeping is offered just when R is free; otherwise the line says how to free it. Setting
        // the spawn works either way.
        return sleepKeyAvailable() ? "E Set spawn | R Sleep until morning"
                                   : "E Set spawn | Select another hotbar slot to sleep";
    case PartKind::CashRegister:
        return prefix + "E Search register";
    case PartKind::SalvagedTable:
        return "Salvaged table | X Recover";
    case PartKind::MetalShelving:
    case PartKind::StorageCrate:
        return prefix + "E Open storage | X Recover when empty";
    default:
        return "";
    }
}

std::string App::vehicleInspectPrompt()
{
    // Only a negative value means no vehicle, so 0 is a valid answer here and must not be treated
    // as none.
    if (aimedDrivableBuild() < 0) {
        return "";
    }
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    return selected.count >= 1 && selected.kind == wrench ? "E  INSPECT VEHICLE   |   X  REMOVE COMPONENT"
                                                          : "E  INSPECT VEHICLE";
}

std::string App::salvagePropPrompt()
{
    const AimedProp prop = aimedSalvageProp(propReach);
    if (!prop.found) {
        return "";
    }
    switch (prop.kind) {
    case barrelPropKind:
        return "Empty steel barrel | E Recover (wrench) | X Dismantle (hammer)";
    case palletPropKind:
        return "Wooden pallet | E Pick up intact | X Dismantle (saw / axe)";
    case shelvingPropKind:
        return "Metal shelving | E Pick up intact | X Dismantle (wrench)";
    case shackWallPropKind:
        return "Shack pallet | E Pick up intact | X Dismantle (saw / axe)";
    case shackBracePropKind:
        return "Shack timber | X Dismantle (saw / axe)";
    case shackRoofPropKind:
        return "Corrugated roof | X Dismantle (wrench)";
    case registerPropKind: {
        // searchedRegisters leads from the prop's id to a storage id. The storage's name is shown
        // once the register has been searched; if the storage is gone or unnamed, the search line
        // appears again.
        const auto searched = world.searchedRegisters.find(prop.id);
        if (searched != world.searchedRegisters.end()) {
            const Storage* storage = world.findStorage(searched->second);
            if (storage != nullptr && !storage->name.empty()) {
                return storage->name + " / E Open register";
            }
        }
        return "E Search battered register";
    }
    case tablePropKind:
        return "Salvaged table | E Pick up intact";
    case cratePropKind:
        return "Wooden crate | E Pick up intact";
    default:
        return "";
    }
}

std::string App::buildingPrompt()
{
    // A held assembly decides the prompt before any ray is cast, since the keys then act on it and
    // not on the aimed part.
    if (heldAssembly != 0) {
        return std::string("LMB PLACE / JOIN   |   T COUPLE TO HITCH   |   RMB CANCEL   |   C ") +
               (jeepAttachment ? "RIGID JEEP" : "WORLD / BUILD");
    }
    const AimHit hit = pickAimed(buildingReach);
    const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
    if (part == nullptr) {
        return "";
    }
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    // An empty slot counts as 0, which matches none of the tool kinds, so a leftover kind in it
    // cannot select a tool's prompt.
    const int32_t tool = selected.count >= 1 ? selected.kind : 0;
    // Answers for any aimed part, ahead of its own use line. A part whose build is not found gets
    // the coupling text.
    if (tool == assemblyTool) {
        const Assembly* build = world.assemblyById(part->assemblyId);
        return std::string("LMB GRAB CONNECTED BUILD   |   F WIRE MODE   |   T ") +
               (build != nullptr && build->hitched ? "UNHITCH" : "COUPLE NEARBY HITCH") + "   |   HOLD V RIGHT BUILD";
    }
    // Added to the lines for folding tops and hinged parts. Kinds with another line of their own
    // show no removal hint, and the rest reach the wrench line at the end.
    const std::string remove = tool == wrench ? " | X REMOVE" : "";
    const int32_t kind = part->kind;
    if (is(kind, PartKind::DriverSeat)) {
        return "E DRIVE VEHICLE";
    }
    if (is(kind, PartKind::PassengerSeat) || is(kind, PartKind::DiningChair) || is(kind, PartKind::BusBench)) {
        return "E SIT IN PASSENGER SEAT";
    }
    if (is(kind, PartKind::RoadsterSoftTop)) {
        return (part->isOpen() ? "E RAISE TOP" : "E FOLD TOP") + remove;
    }
    if (isHingedPartKind(kind)) {
        // An open bus bonnet with the wrench in hand reads "E CLOSE BONNET | L HEADLIGHTS | X
        // REMOVE".
        return std::string(part->isOpen() ? "E CLOSE" : "E OPEN") +
               (is(kind, PartKind::BusBonnet) ? " BONNET | L HEADLIGHTS" : "") + remove;
    }
    if (is(kind, PartKind::Bearing)) {
        return "E BEARING SETTINGS";
    }
    if (is(kind, PartKind::BusSkirtCompartment)) {
        return storagePrefix(world, part->id) +
               (world.isCompartmentOpen(part->id) ? "E OPEN COMPARTMENT" : "OPEN THE COMPARTMENT DOOR");
    }
    // Relies on the stock kinds being numbered in one run from WeatheredPlank to DeadwoodLog; a
    // kind inserted between them becomes saw stock too. The flat metal sheet is tested by itself.
    const bool stock = (kind >= kindValue(PartKind::WeatheredPlank) && kind <= kindValue(PartKind::DeadwoodLog)) ||
                       is(kind, PartKind::FlatMetalSheet);
    if (tool == handSaw && stock) {
        // A log in mode 0 reads "LMB CUT / R RIP / ALT + WHEEL OFFSET / E MILL LOG". Mode 1 shows
        // the halved thickness in place of the offset.
        return std::string("LMB CUT / R ") + sawModeName(sawMode) +
               (sawMode == 1 ? " / HALVE THICKNESS" : " / ALT + WHEEL OFFSET") +
               (is(kind, PartKind::DeadwoodLog) ? " / E MILL LOG" : "");
    }
    if (is(kind, PartKind::DomeLight)) {
        // For this kind the lowest flag bit means lit. Flag bits depend on the part kind: on a
        // trailer axle the same bit marks a fitted wheel.
        return (part->flags & 1u) != 0 ? "E DOME LIGHT OFF / BRIGHTNESS 3" : "E DOME LIGHT ON / NO BATTERY NEEDED";
    }
    switch (static_cast<PartKind>(kind)) {
    case PartKind::BenchVise:
        return "E USE VISE";
    case PartKind::SawMount:
        return "E USE SAW / PANELS";
    case PartKind::ResearchEquipment:
        return "E INSPECT STOCK";
    case PartKind::WorkbenchHardware:
        return "E USE CUSTOM WORKBENCH";
    // Reached just without the saw in hand, because the stock test above has already answered for
    // a log with it.
    case PartKind::DeadwoodLog:
        return "FELLED LOG / EQUIP SAW TO PROCESS";
    default:
        break;
    }
    // The last resort for kinds without a line of their own; any other tool or an empty hand gives
    // no prompt.
    if (tool == wrench) {
        return "X REMOVE " + itemShortName(itemKindForPart(kind));
    }
    return "";
}

}  // namespace korvale
