/*
 * Carries out one client command on the shared World on behalf of one character. applyCommand
 * copies the player into the World, since the World holds one acting character at a time, and then
 * runs the gates and the row for the command type. Small rows are written out in the switch, and
 * longer ones go to functions in procedures that take the same Impl and message. Rows put their
 * checks before their changes where they can, but some find out halfway that they must fail and
 * lean on the caller's restore. Vehicle id 0 stands for the jeep throughout, and ids from 1 up are
 * assemblies.
 */
#include <algorithm>
#include <cmath>

#include "net/protocol/client_command.h"
#include "net/server/command_checks.h"
#include "net/server/compound_commands.h"
#include "net/server/game_server_impl.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/motion_validation.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"

// Gates first (sleep, carried lamp, held build, seat), then one row per type: the
// server's own checks in the listed order, then the same handler the single-player game
// calls. A failed command may leave the World changed; the caller restores its copy.

namespace korvale::net {

namespace {

// Shared by the take, dismantle and search rows. propInReach measures it to the middle of the
// prop, not to its nearest face.
constexpr float propReach = 4.0f;

// Types missing from the list are refused in a seat, so a new command stays barred until it is
// added here. Taking a seat is not listed either: a player must leave one seat before taking
// another.
bool allowedWhileSeated(CommandType type)
{
    switch (type) {
    case CommandType::LeaveSeat:
    case CommandType::TransferItems:
    case CommandType::MoveInventoryEntry:
    case CommandType::WearGarment:
    case CommandType::TakeOffGarment:
    case CommandType::SwitchLight:
    case CommandType::ToggleHeadlights:
    case CommandType::NextRadarChannel:
    case CommandType::EatCarried:
    case CommandType::ToggleOpenable:
    case CommandType::StartEngine:
    case CommandType::SoundHorn:
    case CommandType::Pour:
    case CommandType::DrinkFromVessel:
    case CommandType::ToggleParkingBrake:
    case CommandType::RenameStorage:
        return true;
    default:
        return false;
    }
}

// Must pass before a client's number is used as a hotbar index. The value -1, which means no slot,
// fails here, so rows that accept -1 test for it first.
bool isSlot(int32_t slot)
{
    return slot >= 0 && slot < static_cast<int32_t>(hotbarSlotCount);
}

// A prop or register standing within reach of the feet whose nearest face the eye can
// see: the handlers trust the id they are given.
bool propInReach(const World& world, uint64_t propId, float distance)
{
    const Vec3 eye = actingEye(world);
    // The 8.0 search radius has to stay wider than the distance callers pass (4 now), or a prop in
    // reach could be missing from the list.
    for (const WorldProp& prop : world.propsNear(8.0f, world.playerPosition)) {
        if (prop.id != propId || !withinReach(world, prop.position, distance)) {
            continue;
        }
        // Finds the point of the turned box nearest to the eye. The offset is measured along each
        // of the prop's own axes and clamped to half its size there. With a half width of 1, an
        // eye 5 units along that axis gives 1, and an eye 0.3 along gives 0.3. Aiming at the
        // centre instead would send the line through the prop itself.
        const Vec3 offset{eye.x - prop.position.x, eye.y - prop.position.y, eye.z - prop.position.z};
        const Vec3 units[3] = {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
        const double halves[3] = {prop.size.x * 0.5, prop.size.y * 0.5, prop.size.z * 0.5};
        Vec3 face = prop.position;
        for (int i = 0; i < 3; ++i) {
            const Vec3 axis = rotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, units[i]);
            const double along =
                std::clamp(offset.x * axis.x + offset.y * axis.y + offset.z * axis.z, -halves[i], halves[i]);
            face = Vec3{face.x + axis.x * along, face.y + axis.y * along, face.z + axis.z * along};
        }
        // The first prop with this id that is in reach settles the answer. The line gets 2 units
        // more than the reach, so 6 for propReach, because it starts at the eye and not at the
        // feet.
        return world.isLineClear(0, distance + 2.0f, eye, face);
    }
    return false;
}

// The bed's part within reach; bed 0 is the camp bedroll, which the bed handlers place.
bool bedInReach(const World& world, int32_t bedId, std::string& message)
{
    return bedId == 0 || findPartInReach(world, bedId, 6.0f, message) != nullptr;
}

// Distance is taken to the vehicle's own position, not to its closest part, so callers pass
// generous values for large builds. An absent jeep or an unknown assembly id gives false.
bool vehicleWithin(const World& world, int32_t vehicle, float distance)
{
    if (vehicle == 0) {
        return world.jeepPresent && withinReach(world, world.jeepPosition, distance);
    }
    const Assembly* a = world.assemblyById(vehicle);
    return a != nullptr && withinReach(world, a->position, distance);
}

bool seatedInVehicle(const World& world, int32_t vehicle)
{
    return (world.inDriverSeat || world.inPassengerSeat) && world.seatAssemblyId == vehicle;
}

}  // namespace

// Works out from the player's stored state which lamp is lit in the hand, and returns an empty
// record when there is none. Reading PlayerState and not the World means that it works for any
// character, but after a command it is only right once captureFrom has run.
ItemRecord carriedLampOf(const PlayerState& player)
{
    // The slot test comes first because the hotbar is indexed with it below. Writing the health
    // test as not greater than zero also rejects NaN. A drawn weapon rules the lamp out.
    if (!isSlot(player.carriedLampSlot) || !(player.health > 0.0f) || player.body.combat.hotbarSlot >= 0 ||
        player.body.combat.weaponKind != kindValue(ItemKind::Empty)) {
        return ItemRecord{};
    }
    const ItemRecord& held = player.hotbar[player.carriedLampSlot];
    if (!isCarriedLampLit(held, player.body, player.driver || player.passenger)) {
        return ItemRecord{};
    }
    // The caller gets a copy with a count of 1, so a stack of three lanterns still shows as one
    // lamp and the hotbar is not changed.
    ItemRecord lamp = held;
    lamp.count = 1;
    return lamp;
}

// Returns true when the command took effect. On false, message holds the reason or is empty, and
// handleCommandFrame then sends its generic sentence. Most rows change only the World, and the
// caller copies the result back with captureFrom; a few, such as lamp choice and sleep, write to
// player directly.
bool GameServer::applyCommand(PlayerState& player, const ClientCommand& c, std::string& message)
{
    Impl& s = *impl;
    World& w = s.world;
    const int32_t actor = player.characterId;
    const CommandType type = commandTypeOf(c);
    message.clear();
    // Must come before any read of w: until then the World may still hold the character of whoever
    // acted last.
    player.applyTo(w);
    refreshSeatOccupancy();

    // Any other command wakes a sleeper first. The grace second makes handleInputFrame ignore
    // sleep postures, so a client that still reports lying down does not put the player straight
    // back. If the command then fails, the caller's copies undo the waking too.
    if (w.sleepingBed >= 0 && type != CommandType::ClaimBed && type != CommandType::SleepInBed &&
        type != CommandType::ChooseCarriedLamp) {
        w.wakeUp();
        player.wakeGrace = 1.0f;
    }
    // Handled ahead of the hold and seat gates so that putting the lamp away with -1 works in
    // every state. Choosing a lamp therefore has to make its own checks for seat, health and held
    // build.
    if (type == CommandType::ChooseCarriedLamp) {
        if (c.a2 == -1) {
            player.carriedLampSlot = -1;
            return true;
        }
        const bool seated = w.inDriverSeat || w.inPassengerSeat;
        // isSlot has to stay first, since the later tests index the hotbar with a2.
        if (!isSlot(c.a2) || !(w.health > 0.0f) || !isCarriedLampLit(w.hotbar[c.a2], w.character, seated) ||
            holdsReservation(s, actor)) {
            message = "Select a carried lantern while on foot.";
            return false;
        }
        // carriedLampOf reports no lamp while a weapon slot is active, so the weapon is put away
        // first. If that is refused, the old lamp choice stands.
        if (w.character.combat.hotbarSlot >= 0 && !w.selectWeapon(-1, message)) {
            return false;
        }
        player.carriedLampSlot = c.a2;
        return true;
    }
    // A command from the holder renews the hold's timer. The renewal lasts only if the command
    // succeeds, because on failure the caller puts back the reservation it copied beforehand.
    if (const auto held = s.reservations.find(actor); held != s.reservations.end()) {
        held->second.secondsLeft = reservationSeconds;
        if (type != CommandType::PlaceHeldAssembly && type != CommandType::AttachHeldAssembly &&
            type != CommandType::HitchTrailer && type != CommandType::FinishHeldAssembly) {
            message = "Finish or cancel the held assembly before another action.";
            return false;
        }
    }
    // These two depend on the arguments and not just the type, so they cannot sit in
    // allowedWhileSeated. Putting a weapon away and lowering the shotgun are allowed in a seat;
    // drawing and aiming are not.
    const bool seatExempt =
        (type == CommandType::SelectWeapon && c.a2 == -1) || (type == CommandType::AimShotgun && !c.flag);
    if ((w.inDriverSeat || w.inPassengerSeat) && !allowedWhileSeated(type) && !seatExempt) {
        message = "Leave your seat before modifying or moving parts.";
        return false;
    }

    switch (type) {
    case CommandType::CollectWorldItem:
        return procedures::collectWorldItem(s, c, message);
    case CommandType::DropItem:
        return procedures::dropItem(s, c, message);
    case CommandType::PlaceHeldPart:
        return procedures::placeHeldPart(s, actor, c, message);
    case CommandType::FitJeepComponent: {
        const ItemRecord* item = selectedHeldItem(w, c.a2, message);
        if (item == nullptr || !checkJeepNotHeld(s, message)) {
            return false;
        }
        // The range 0 to 10 is tested before the cast to unsigned below, where a negative index
        // would turn into a huge one.
        if (c.a0 < 0 || c.a0 > 10 || !vehicleWithin(w, 0, 7.0f) || someoneSeatedIn(s, 0, actor)) {
            message = "The jeep is unavailable or too far away.";
            return false;
        }
        if (!w.installJeepComponent(static_cast<uint32_t>(c.a0), static_cast<uint32_t>(item->kind), item->condition,
                                    item->finish)) {
            message = "This part does not fit that empty component socket.";
            return false;
        }
        // Taken from the hotbar only after the part is installed: item is a pointer, and its kind,
        // condition and finish are read by the call above.
        consumeSelectedHeldItem(w, c.a2);
        return true;
    }
    case CommandType::RemoveJeepComponent: {
        if (!checkJeepNotHeld(s, message)) {
            return false;
        }
        if (w.countCarried(kindValue(ItemKind::Wrench)) <= 0 || c.a0 < 0 || c.a0 > 10 || !vehicleWithin(w, 0, 7.0f) ||
            someoneSeatedIn(s, 0, 0)) {
            message = "Cannot remove this component here.";
            return false;
        }
        ItemRecord out;
        if (!w.removeJeepComponent(static_cast<uint32_t>(c.a0), out, message)) {
            return false;
        }
        // By now the component is already off the jeep. Returning false for a full inventory makes
        // the caller restore the World, which puts it back.
        if (!giveItemToActingPlayer(w, out)) {
            message = "No room for the recovered component.";
            return false;
        }
        return true;
    }
    case CommandType::TakeJeepSeat:
        return checkJeepNotHeld(s, message) && w.takeSeat(0, c.a0, message, -1);
    case CommandType::TakeBuildSeat: {
        const Part* seat = findPartInReach(w, c.a0, 6.0f, message);
        if (seat == nullptr) {
            return false;
        }
        // A seat fixed to the jeep keeps vehicle at 0, and one in assembly 12 gives 12. A loose
        // seat has no assembly id of 1 or more and is refused, as there is nothing to ride.
        int32_t vehicle = 0;
        if (seat->onJeep) {
            if (!checkJeepNotHeld(s, message)) {
                return false;
            }
        } else if (seat->assemblyId < 1) {
            message = "Attach the seat to a vehicle first.";
            return false;
        } else {
            vehicle = seat->assemblyId;
        }
        // Checks both the seat and the vehicle that carries it, since another player may hold
        // either for editing.
        if (reservationHoldsPart(s, c.a0) || reservationHoldsAssembly(s, seat->onJeep ? 0 : seat->assemblyId)) {
            message = "Someone is editing this build.";
            return false;
        }
        return w.takeSeat(vehicle, c.a0, message, c.a4);
    }
    case CommandType::LeaveSeat:
        return w.leaveSeat(message);
    case CommandType::RecoverPart:
        return procedures::recoverPart(s, actor, c, message);
    case CommandType::TransferItems:
        return procedures::transferItems(s, c, message);
    case CommandType::MoveInventoryEntry: {
        // The move stays inside one grid: the player's own pack, or the storage a1 when a5 is 1.
        // Moves between two grids go through TransferItems.
        InventoryGrid* grid = &w.pack;
        if (c.a5 == 1) {
            if (storageInReach(s, c.a1, message) == nullptr) {
                return false;
            }
            grid = &w.findStorage(c.a1)->contents;
        }
        if (!grid->moveEntryWithin(c.a0, c.a7, c.a8, c.flag)) {
            message = "That inventory move does not fit.";
            return false;
        }
        return true;
    }
    case CommandType::WearGarment:
        if (c.a0 < 1 || c.a0 > 116) {
            message = "Invalid clothing.";
            return false;
        }
        // Storage id 0 means the player's own inventory. Any other id must be in reach before the
        // garment is taken from that chest.
        if (c.a1 == 0) {
            return w.wearClothingFromInventory(c.a0, message);
        }
        return storageInReach(s, c.a1, message) != nullptr && w.wearClothingFromChest(c.a1, c.a0, message);
    case CommandType::TakeOffGarment:
        if (c.a0 < 0 || c.a0 > 5) {
            message = "Invalid clothing slot.";
            return false;
        }
        return w.removeClothing(c.a0, message);
    case CommandType::SawCut:
    case CommandType::FiletPart: {
        const Part* part = findPartInReach(w, c.a0, 4.5f, message);
        if (part == nullptr || !canEditPart(s, actor, c.a0, message) || !carriesTool(w, kindValue(ItemKind::HandSaw), message)) {
            return false;
        }
        // A filet is the same saw cut with the direction fixed at 1 and the position at half the
        // part's y size, so a part 0.2 thick is cut at 0.1. The client's a4 and float0 are ignored
        // here.
        if (type == CommandType::FiletPart) {
            return w.sawCut(c.a0, 1, message, static_cast<float>(partSize(*part).y * 0.5));
        }
        return w.sawCut(c.a0, c.a4, message, c.float0);
    }
    case CommandType::SawLog: {
        const Part* log = findPartInReach(w, c.a0, 7.5f, message);
        // An a4 above 98 is refused without a sentence of its own.
        if (log == nullptr || !canEditPart(s, actor, c.a0, message) || c.a4 > 98) {
            return false;
        }
        if (!procedures::hasSawAccess(s, actor, *log)) {
            message = "Carry a saw or use a nearby workbench fitted with a saw mount.";
            return false;
        }
        return w.processLog(c.a0, c.a4, message);
    }
    case CommandType::ConnectMechanical: {
        // Both parts must be in reach and open to editing, because the connection changes both of
        // them.
        if (findPartInReach(w, c.a0, 14.0f, message) == nullptr || findPartInReach(w, c.a1, 14.0f, message) == nullptr ||
            !canEditPart(s, actor, c.a0, message) || !canEditPart(s, actor, c.a1, message) ||
            !carriesTool(w, kindValue(ItemKind::AssemblyTool), message) || c.a4 > 2) {
            return false;
        }
        if (!w.connectMechanical(c.a0, c.a1, c.a4, message)) {
            return false;
        }
        // A bearing joined as the second part also gets a mode: 2 stays 2, and the other values
        // become 1. If setting the mode fails, the connection already exists, and the caller's
        // restore removes it.
        const Part* target = w.findPart(c.a1);
        if (target != nullptr && target->kind == kindValue(PartKind::Bearing)) {
            return w.setBearingMode(c.a1, c.a4 == 2 ? 2 : 1, message);
        }
        return true;
    }
    case CommandType::RemoveConnections:
        if (findPartInReach(w, c.a0, 6.0f, message) == nullptr || !canEditPart(s, actor, c.a0, message) ||
            !carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
            return false;
        }
        w.removeConnectionsOfPart(c.a0);
        return true;
    case CommandType::SetBearingMode: {
        if (findPartInReach(w, c.a0, 6.0f, message) == nullptr || !canEditPart(s, actor, c.a0, message) ||
            !carriesTool(w, kindValue(ItemKind::AssemblyTool), message) || c.a4 > 2) {
            return false;
        }
        if (!w.setBearingMode(c.a0, c.a4, message)) {
            return false;
        }
        // Used without a null test because findPartInReach and setBearingMode have just succeeded
        // for this id. Mode 0 has no further settings to store.
        Part* bearing = w.findPart(c.a0);
        if (c.a4 == 1) {
            bearing->steerReversed = c.flag;
            // A ratio of 3.0 is stored as 1.4. std::clamp would let NaN through, but
            // handleCommandFrame has already turned away floats that are not finite.
            bearing->steerRatio = std::clamp(c.float0, 0.05f, 1.4f);
        } else if (c.a4 == 2) {
            // The validator's range, not a wider one: a stored speed it refuses would make
            // every later checkpoint and snapshot fail.
            bearing->bearingReversed = c.flag;
            bearing->bearingMaxSpeed = std::clamp(c.float0, minBearingMaxSpeed, maxBearingMaxSpeed);
            bearing->bearingMaxTorque = std::clamp(c.float1, 1.0f, 1000.0f);
        }
        return true;
    }
    case CommandType::ToggleCampfire:
        if (!w.campEnabled || !withinReach(w, campOrigin(w), 4.0f)) {
            message = "Move closer to the campfire.";
            return false;
        }
        w.campfireLit = !w.campfireLit;
        return true;
    case CommandType::SwitchLight:
    case CommandType::RemoveLightFixture:
    case CommandType::FitFluorescentTube:
    case CommandType::RemoveFluorescentTube:
        return procedures::operateLight(s, actor, c, message);
    case CommandType::CraftFirePit:
        return w.craftFirePit(message);
    case CommandType::FellDeadTree: {
        if (!carriesTool(w, kindValue(ItemKind::ScrapAxe), message)) {
            return false;
        }
        // The tree is looked up among those close to the player, so an unknown id and a tree
        // beyond 4.5 end in the same message.
        for (const WorldTree& tree : w.treesNear(8.0f, w.playerPosition)) {
            if (tree.id == c.worldId && withinReach(w, Vec3{tree.x, tree.y, tree.z}, 4.5f)) {
                return w.fellDeadTree(tree, message);
            }
        }
        message = "Tree is no longer available.";
        return false;
    }
    case CommandType::BuildStorage:
        return procedures::buildStorage(s, actor, c, message);
    case CommandType::RecoverStorage:
        return procedures::recoverStorage(s, c, message);
    case CommandType::PlaceRadio:
        return procedures::placeRadio(s, actor, c, message);
    case CommandType::TuneRadio:
    case CommandType::RecoverRadio:
        return procedures::tuneOrRecoverRadio(s, c, message);
    case CommandType::FitTrailerWheel: {
        const ItemRecord* wheel = selectedHeldItem(w, c.a2, message);
        const Part* axle = findPartInReach(w, c.a0, 6.0f, message);
        if (wheel == nullptr || axle == nullptr || !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        // Clearing the message makes the sender see the caller's generic sentence, not text left
        // by the checks above.
        if (wheel->kind != kindValue(ItemKind::Wheel) || axle->kind != kindValue(PartKind::TrailerAxle)) {
            message.clear();
            return false;
        }
        // Bits 0 and 1 of the axle's flags record which ends carry a wheel. A negative a4 picks
        // end 0 and the rest pick end 1. With flags at 1, fitting end 1 gives 3, and a second
        // wheel there is refused.
        const int32_t end = c.a4 >= 0 ? 1 : 0;
        Part* target = w.findPart(c.a0);
        if ((target->flags & (1u << end)) != 0) {
            message = "That axle end already has a wheel.";
            return false;
        }
        target->flags |= 1u << end;
        // The condition has to be copied before the wheel is consumed, since wheel is a pointer to
        // the held item.
        target->axleWheelCondition[end] = wheel->condition;
        consumeSelectedHeldItem(w, c.a2);
        return true;
    }
    case CommandType::RightVehicle: {
        // Ids below 1 all mean the jeep.
        const int32_t vehicle = c.a0 < 1 ? 0 : c.a0;
        if (w.hasTrailerHitchedTo(vehicle)) {
            message = "Unhitch attached trailers before righting this vehicle.";
            return false;
        }
        if (reservationHoldsAssembly(s, c.a0)) {
            message = "That build is reserved for editing.";
            return false;
        }
        if (someoneSeatedIn(s, vehicle, actor)) {
            message = vehicle == 0 ? "Someone is seated in the jeep." : "Someone is seated in that build.";
            return false;
        }
        return vehicle == 0 ? w.rightJeep(message) : w.rightBuild(vehicle, message);
    }
    case CommandType::ClaimBed:
        // claimBed comes last in the chain, so nothing changes unless the bed is free of holds and
        // in reach.
        return checkBedNotHeld(s, c.a0, message) && bedInReach(w, c.a0, message) && w.claimBed(c.a0, message);
    case CommandType::PlaceHeldAssembly:
    case CommandType::AttachHeldAssembly:
        // The hold is dropped only once the build has been moved. After a refused placement the
        // player still holds it and can try another spot.
        return procedures::moveHeldBuild(s, actor, c, message) && eraseReservationOf(player);
    case CommandType::HitchTrailer:
        // With a build in hand, hitching is one more way to set it down and ends the hold. Without
        // one, the trailer is hitched from where it stands.
        if (holdsReservation(s, actor)) {
            return procedures::moveHeldBuild(s, actor, c, message) && eraseReservationOf(player);
        }
        return procedures::hitchWithoutHold(s, c, message);
    case CommandType::UnhitchTrailer:
        if (someoneSeatedIn(s, c.a0, 0)) {
            message = "Leave all seats before unhitching this trailer.";
            return false;
        }
        if (reservationHoldsAssembly(s, c.a0)) {
            message = "That build is reserved for editing.";
            return false;
        }
        if (c.a0 < 1 || !vehicleWithin(w, c.a0, 8.0f)) {
            message = "Move closer to the trailer.";
            return false;
        }
        return w.unhitchTrailer(c.a0, message);
    case CommandType::GrabBuild:
        return procedures::grabBuild(s, actor, c, message);
    case CommandType::FinishHeldAssembly:
        // With the flag set the hold goes through restoreReservation; otherwise the hold is simply
        // erased and the build is left as it is now. Both ways count as success.
        if (c.flag) {
            restoreReservation(actor);
        } else {
            eraseReservationOf(player);
        }
        return true;
    case CommandType::MakePlywood: {
        const Part* station = findPartInReach(w, c.a0, 4.5f, message);
        if (station == nullptr || !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        // A link of 0 means no storage. Each storage that is linked must itself be in reach, since
        // being near the station does not prove that.
        for (const int32_t linked : {station->workstationStorageA, station->workstationStorageB}) {
            if (linked != 0 && storageInReach(s, linked, message) == nullptr) {
                return false;
            }
        }
        return w.makePlywoodPanels(c.a0, c.a7, c.a8, c.a4, c.a3, c.flag, message);
    }
    case CommandType::ToggleHeadlights:
        return procedures::toggleHeadlamps(s, c, message);
    case CommandType::NextRadarChannel: {
        if (c.a0 < 1) {
            if (!w.hasRadar() || !(w.inDriverSeat || vehicleWithin(w, 0, 5.0f))) {
                message = "No accessible radar.";
                return false;
            }
            // Channels run from 1 to 8 and wrap: 3 becomes 4, and 8 % 8 + 1 gives 1. The radar
            // part below follows the same rule.
            w.jeepRadioChannel = w.jeepRadioChannel % 8 + 1;
            return true;
        }
        const Part* radar = findPartInReach(w, c.a0, 6.0f, message);
        if (radar == nullptr) {
            return false;
        }
        if (radar->kind != kindValue(PartKind::RadarScreen)) {
            message.clear();
            return false;
        }
        const int32_t channel = w.radarChannel(radar) % 8 + 1;
        // On a radar screen the whole flags field is the channel number, so it is overwritten, not
        // combined. On a trailer axle the same field holds wheel bits, which is why the kind is
        // checked first.
        w.findPart(c.a0)->flags = static_cast<uint32_t>(channel);
        return true;
    }
    case CommandType::TakeProp:
        if (!propInReach(w, c.worldId, propReach)) {
            message = "That prop is out of reach or has already been salvaged.";
            return false;
        }
        return w.takeProp(c.worldId, message);
    case CommandType::DismantleProp:
        // An a0 of 0 means a prop of the world named by worldId; otherwise a0 is a placed part. A
        // command that names both is refused, so it is never unclear which one would be destroyed.
        if (c.a0 == 0) {
            if (!propInReach(w, c.worldId, propReach)) {
                message = "That prop is out of reach or has already been salvaged.";
                return false;
            }
            return w.dismantleProp(c.worldId, message);
        }
        if (c.worldId != 0) {
            return false;
        }
        return findPartInReach(w, c.a0, 4.0f, message) != nullptr && canEditPart(s, actor, c.a0, message) &&
               w.dismantlePlacedPallet(c.a0, message);
    case CommandType::EatCarried:
        return w.eatCarried(c.a5, c.a0, message);
    case CommandType::ToggleOpenable:
        return procedures::toggleDoor(s, actor, c, message);
    case CommandType::OpenFurnitureStorage: {
        const Part* part = findPartInReach(w, c.a0, 5.0f, message);
        if (part == nullptr) {
            return false;
        }
        if (reservationHoldsPart(s, c.a0)) {
            message = "Finish moving that furniture before opening it.";
            return false;
        }
        // A bus compartment needs its door open first, while other furniture opens directly. The
        // two ensure calls report success differently, one as a bool and the other as a nonzero
        // id.
        const bool compartment = part->kind == kindValue(PartKind::BusSkirtCompartment);
        if (compartment && !w.isCompartmentOpen(c.a0)) {
            message = "Open the compartment door first.";
            return false;
        }
        const bool opened = compartment ? w.ensureCompartmentStorage(c.a0) : w.ensureFurnitureStorage(c.a0) != 0;
        if (!opened) {
            message = "This item has no accessible storage.";
            return false;
        }
        return true;
    }
    case CommandType::SearchRegister:
        if (!propInReach(w, c.worldId, propReach)) {
            message = "That register is out of reach.";
            return false;
        }
        // A search that yields nothing counts as a failure, so the caller restores the World.
        return w.searchRegister(c.worldId, message) > 0;
    case CommandType::HarvestTomato:
        return findPartInReach(w, c.a0, 4.0f, message) != nullptr && w.harvestTomato(c.a0, c.a4, message);
    case CommandType::SleepInBed: {
        if (!checkBedNotHeld(s, c.a0, message)) {
            return false;
        }
        // Other sleepers are looked up in the roster because the World shows only the acting
        // character's bed. Bed 0 is a real bed here, and a negative sleepingBed means awake.
        for (const int32_t id : joinedCharacterIds(s)) {
            const auto other = s.roster.find(id);
            if (id != actor && other != s.roster.end() && other->second.sleepingBed == c.a0) {
                message = "Someone is already sleeping in that bed.";
                return false;
            }
        }
        if (!bedInReach(w, c.a0, message) || !w.canSleepInBed(c.a0, message)) {
            return false;
        }
        // Clears the stored controls. The jump flag matters most: handleInputFrame keeps a set
        // jump until it is used, so an old press would wake the player on the next frame.
        player.inputMoveX = 0.0f;
        player.inputMoveZ = 0.0f;
        player.inputThirdAxis = 0.0f;
        player.inputFlags = {};
        return true;
    }
    case CommandType::StartEngine:
    case CommandType::SoundHorn:
        // The vehicle comes from the seat and not from the command, so a driver can only start or
        // sound the one they sit in.
        if (!w.inDriverSeat || w.inPassengerSeat) {
            message = "Use the driver's seat to operate ignition or horn.";
            return false;
        }
        return type == CommandType::StartEngine ? w.startEngine(w.seatAssemblyId, message)
                                                : w.soundHorn(w.seatAssemblyId, message);
    case CommandType::SelectWeapon:
        return w.selectWeapon(c.a2, message);
    case CommandType::AimShotgun:
        w.setShotgunAim(c.flag);
        return true;
    case CommandType::Attack:
        return procedures::attack(s, actor, c, message);
    case CommandType::LoadShell:
        return w.reloadShotgun(message);
    case CommandType::PickUpPlacedTool:
        return findPartInReach(w, c.a0, 3.0f, message) != nullptr && canEditPart(s, actor, c.a0, message) &&
               w.pickUpPlacedTool(c.a0, message);
    case CommandType::Pour:
        return procedures::pour(s, c, message);
    case CommandType::ConnectFuelLine:
        // The fuel line rows also receive player, because a half-made connection lives in its
        // fuelSelection and not in the World.
        return procedures::connectFuelLine(s, player, c, message);
    case CommandType::DisconnectAtPort:
        return procedures::disconnectAtPort(s, player, c, message);
    case CommandType::SelectFuelConnection:
        return procedures::selectFuelPoint(s, player, c, message);
    case CommandType::LinkWorkstationStorage: {
        if (findPartInReach(w, c.a0, 4.5f, message) == nullptr || !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        for (const int32_t linked : {c.a5, c.a6}) {
            if (linked != 0 && storageInReach(s, linked, message) == nullptr) {
                return false;
            }
        }
        return w.linkWorkstationStorage(c.a0, c.a5, c.a6, message);
    }
    case CommandType::DrinkFromVessel:
        return procedures::drink(s, c, message);
    case CommandType::AddHoseSupport:
        return procedures::addHoseSupport(s, actor, player, c, message);
    case CommandType::RemoveHoseSupport:
        // A negative portPart means that no connection has been started. Part 0 is a valid
        // starting point.
        if (!carriesTool(w, kindValue(ItemKind::AssemblyTool), message) || player.fuelSelection.portPart < 0) {
            return false;
        }
        // Takes back the most recent support. With none left the command still succeeds and
        // changes nothing.
        if (!player.fuelSelection.routePoints.empty()) {
            player.fuelSelection.routePoints.pop_back();
        }
        return true;
    case CommandType::ResetTripMeter:
    case CommandType::AddEngineOil:
        if (type == CommandType::AddEngineOil && !isSlot(c.a2)) {
            message = "Select a vessel of oil on the hotbar.";
            return false;
        }
        if (!seatedInVehicle(w, c.a0) && !vehicleWithin(w, c.a0, 5.0f)) {
            return false;
        }
        return type == CommandType::ResetTripMeter ? w.resetTripMeter(c.a0, message)
                                                   : w.addEngineOil(c.a0, c.a2, message);
    case CommandType::CutFuelLine:
        return procedures::cutHose(s, actor, player, c, message);
    case CommandType::ConnectFillHose:
        return procedures::connectFillHose(s, player, c, message);
    case CommandType::FillerTransfer:
        return procedures::fillerTransfer(s, c, message);
    case CommandType::ToggleParkingBrake:
        if (!w.inDriverSeat || w.inPassengerSeat) {
            message = "Use the driver's seat to operate the parking brake.";
            return false;
        }
        return w.toggleParkingBrake(w.seatAssemblyId, message);
    case CommandType::RenameStorage:
        // The new name has already passed isValidContainerName in handleCommandFrame; this row
        // adds only the reach check.
        return storageInReach(s, c.a0, message) != nullptr && w.renameStorage(c.a0, c.text, message);
    default:
        message = "This action is not available on the server.";
        return false;
    }
}

}  // namespace korvale::net
