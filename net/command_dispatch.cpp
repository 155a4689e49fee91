/*
 * Carries out one player's command on the server's single shared World. applyCommand first writes
 * that player's state into the World, so reach, tool and inventory checks and the World's own
 * methods all work on the acting player. The switch then checks ids, distances, other people's
 * seats and held builds before a World method or a procedures function makes the change. A refusal
 * returns false, with message holding a sentence or left empty. carriedLampOf stands apart and
 * works out from a PlayerState alone which lamp is in the hand.
 */
#include <algorithm>
#include <cmath>

#include "net/client_command.h"
#include "net/command_checks.h"
#include "net/compound_commands.h"
#include "net/game_server_impl.h"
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

constexpr int32_t wheelKind = 6;
// Distance for taking, dismantling and searching a prop; the sight line in propInReach gets 2
// more, so 6 in all.
constexpr float propReach = 4.0f;

bool allowedWhileSeated(int32_t type)
{
    // A type that is not listed is refused while seated, so a new command has to be added here to
    // work from a seat. Types 53 and 54 are let through only in one form each, by seatExempt, and
    // 59 is handled before this gate.
    switch (type) {
    case 7: case 9: case 10: case 11: case 12: case 19: case 37: case 38:
    case 45: case 46: case 51: case 52: case 58: case 64: case 72: case 73:
        return true;
    default:
        return false;
    }
}

bool isSlot(int32_t slot)
{
    // Guards hotbar indexing; -1, used for no slot, fails.
    return slot >= 0 && slot < static_cast<int32_t>(hotbarSlotCount);
}

// A prop or register standing within reach of the feet whose nearest face the eye can
// see: the handlers trust the id they are given.
bool propInReach(const World& world, uint64_t propId, float distance)
{
    // Looks up the prop by id among those near the player, finds the point of its rotated box
    // closest to the eye and asks whether the line to it is clear. An id that is not found, or
    // stands too far from the feet, ends in false.
    const Vec3 eye = actingEye(world);
    for (const WorldProp& prop : world.propsNear(8.0f, world.playerPosition)) {
        if (prop.id != propId || !withinReach(world, prop.position, distance)) {
            continue;
        }
        const Vec3 offset{eye.x - prop.position.x, eye.y - prop.position.y, eye.z - prop.position.z};
        const Vec3 units[3] = {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
        const double halves[3] = {prop.size.x * 0.5, prop.size.y * 0.5, prop.size.z * 0.5};
        Vec3 face = prop.position;
        for (int i = 0; i < 3; ++i) {
            const Vec3 axis = rotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, units[i]);
            // Projects the eye's offset onto one box axis and limits it to half the size. With a
            // half size of 0.5, an eye 2.0 out along the axis gives 0.5, on the face, and one at
            // 0.3 gives 0.3. The three steps added to the centre make the closest point.
            const double along =
                std::clamp(offset.x * axis.x + offset.y * axis.y + offset.z * axis.z, -halves[i], halves[i]);
            face = Vec3{face.x + axis.x * along, face.y + axis.y * along, face.z + axis.z * along};
        }
        // The line ends at the near face rather than the centre, which lies inside the prop
        // itself.
        return world.isLineClear(0, distance + 2.0f, eye, face);
    }
    return false;
}

// The bed's part within reach; bed 0 is the camp bedroll, which the bed handlers place.
bool bedInReach(const World& world, int32_t bedId, std::string& message)
{
    return bedId == 0 || findPartInReach(world, bedId, 6.0f, message) != nullptr;
}

bool vehicleWithin(const World& world, int32_t vehicle, float distance)
{
    if (vehicle == 0) {
        // Distance is measured to the stored position of the jeep or assembly, not to its nearest
        // part.
        return world.jeepPresent && withinReach(world, world.jeepPosition, distance);
    }
    const Assembly* a = world.assemblyById(vehicle);
    return a != nullptr && withinReach(world, a->position, distance);
}

bool seatedInVehicle(const World& world, int32_t vehicle)
{
    // Either kind of seat counts; the assembly id alone is not enough, since it has a meaning only
    // while one of the flags is set.
    return (world.inDriverSeat || world.inPassengerSeat) && world.seatAssemblyId == vehicle;
}

}  // namespace

ItemRecord carriedLampOf(const PlayerState& player)
{
    // The slot is checked first because it indexes the hotbar below. A selected hotbar weapon or
    // any weapon in hand means no lamp, and the negated comparison also turns away a NaN health.
    if (!isSlot(player.carriedLampSlot) || !(player.health > 0.0f) || player.body.combat.hotbarSlot >= 0 ||
        player.body.combat.weaponKind != 0) {
        return ItemRecord{};
    }
    const ItemRecord& held = player.hotbar[player.carriedLampSlot];
    if (!isCarriedLampLit(held, player.body, player.driver || player.passenger)) {
        return ItemRecord{};
    }
    ItemRecord lamp = held;
    // A stack of 3 lanterns is still one lamp in the hand.
    lamp.count = 1;
    return lamp;
}

bool GameServer::applyCommand(PlayerState& player, const ClientCommand& c, std::string& message)
{
    Impl& s = *impl;
    World& w = s.world;
    const int32_t actor = player.characterId;
    message.clear();
    // This must come before the gates, which read sleepingBed and the seat flags from the World as
    // this player's.
    player.applyTo(w);
    refreshSeatOccupancy();

    // Any other command gets a sleeper up before its own checks run. Types 28, 50 and 59 leave the
    // sleep as it is.
    if (w.sleepingBed >= 0 && c.type != 28 && c.type != 50 && c.type != 59) {
        w.wakeUp();
        player.wakeGrace = 1.0f;
    }
    // Handled ahead of the hold and seat gates, so putting the lamp away with -1 works while
    // seated or holding a build. Taking one out makes its own checks instead.
    if (c.type == 59) {
        if (c.a2 == -1) {
            player.carriedLampSlot = -1;
            return true;
        }
        const bool seated = w.inDriverSeat || w.inPassengerSeat;
        // isSlot must stay first, because a2 indexes the hotbar later in the same condition.
        if (!isSlot(c.a2) || !(w.health > 0.0f) || !isCarriedLampLit(w.hotbar[c.a2], w.character, seated) ||
            holdsReservation(s, actor)) {
            message = "Select a carried lantern while on foot.";
            return false;
        }
        // The weapon is put away first, since carriedLampOf reports no lamp while a hotbar weapon
        // is selected.
        if (w.character.combat.hotbarSlot >= 0 && !w.selectWeapon(-1, message)) {
            return false;
        }
        player.carriedLampSlot = c.a2;
        return true;
    }
    if (const auto held = s.reservations.find(actor); held != s.reservations.end()) {
        // Every command that gets this far from a holder renews the hold, even one refused just
        // below.
        held->second.secondsLeft = reservationSeconds;
        if (c.type != 29 && c.type != 30 && c.type != 31 && c.type != 34) {
            message = "Finish or cancel the held assembly before another action.";
            return false;
        }
    }
    // A seated player may still put a weapon away (53 with -1) or lower the aim (54 without the
    // flag), but not draw or raise one.
    const bool seatExempt = (c.type == 53 && c.a2 == -1) || (c.type == 54 && !c.flag);
    if ((w.inDriverSeat || w.inPassengerSeat) && !allowedWhileSeated(c.type) && !seatExempt) {
        message = "Leave your seat before modifying or moving parts.";
        return false;
    }

    switch (c.type) {
    case 0:
        return procedures::collectWorldItem(s, c, message);
    case 1:
        return procedures::dropItem(s, c, message);
    case 2:
        return procedures::placeHeldPart(s, actor, c, message);
    case 3: {
        const ItemRecord* item = selectedHeldItem(w, c.a2, message);
        if (item == nullptr || !checkJeepNotHeld(s, message)) {
            return false;
        }
        // Component sockets run from 0 to 10. The range is checked before a0 is cast to unsigned,
        // where -1 would turn into a huge index.
        if (c.a0 < 0 || c.a0 > 10 || !vehicleWithin(w, 0, 7.0f) || someoneSeatedIn(s, 0, actor)) {
            message = "The jeep is unavailable or too far away.";
            return false;
        }
        if (!w.installJeepComponent(static_cast<uint32_t>(c.a0), static_cast<uint32_t>(item->kind), item->condition,
                                    item->finish)) {
            message = "This part does not fit that empty component socket.";
            return false;
        }
        // Consumed only after the install has succeeded and has read the kind, condition and
        // finish through item.
        consumeSelectedHeldItem(w, c.a2);
        return true;
    }
    case 4: {
        if (!checkJeepNotHeld(s, message)) {
            return false;
        }
        if (w.countCarried(wrenchItemKind) <= 0 || c.a0 < 0 || c.a0 > 10 || !vehicleWithin(w, 0, 7.0f) ||
            someoneSeatedIn(s, 0, 0)) {
            message = "Cannot remove this component here.";
            return false;
        }
        ItemRecord out;
        if (!w.removeJeepComponent(static_cast<uint32_t>(c.a0), out, message)) {
            return false;
        }
        // The component has already left the jeep here. When it does not fit, returning false
        // relies on the caller's restore to put it back.
        if (!giveItemToActingPlayer(w, out)) {
            message = "No room for the recovered component.";
            return false;
        }
        return true;
    }
    case 5:
        return checkJeepNotHeld(s, message) && w.takeSeat(0, c.a0, message, -1);
    case 6: {
        const Part* seat = findPartInReach(w, c.a0, 6.0f, message);
        if (seat == nullptr) {
            return false;
        }
        // Stays 0, the jeep's id, for a seat mounted on the jeep; otherwise it becomes the seat's
        // assembly, which must be 1 or higher.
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
        // The seat itself and the whole vehicle are both checked, as a hold on either means that
        // it may move or change.
        if (reservationHoldsPart(s, c.a0) || reservationHoldsAssembly(s, seat->onJeep ? 0 : seat->assemblyId)) {
            message = "Someone is editing this build.";
            return false;
        }
        return w.takeSeat(vehicle, c.a0, message, c.a4);
    }
    case 7:
        return w.leaveSeat(message);
    case 8:
        return procedures::recoverPart(s, actor, c, message);
    case 9:
        return procedures::transferItems(s, c, message);
    case 10: {
        InventoryGrid* grid = &w.pack;
        // The pack is the acting player's, because applyTo loaded it. An a5 of 1 picks the storage
        // a1 instead.
        if (c.a5 == 1) {
            if (storageInReach(s, c.a1, message) == nullptr) {
                return false;
            }
            // The result of findStorage is dereferenced directly, which relies on storageInReach
            // having just found the same id.
            grid = &w.findStorage(c.a1)->contents;
        }
        if (!grid->moveEntryWithin(c.a0, c.a7, c.a8, c.flag)) {
            message = "That inventory move does not fit.";
            return false;
        }
        return true;
    }
    case 11:
        if (c.a0 < 1 || c.a0 > 116) {
            message = "Invalid clothing.";
            return false;
        }
        // An a1 of 0 takes the garment from the player's inventory; another value names a chest,
        // which must be in reach.
        if (c.a1 == 0) {
            return w.wearClothingFromInventory(c.a0, message);
        }
        return storageInReach(s, c.a1, message) != nullptr && w.wearClothingFromChest(c.a1, c.a0, message);
    case 12:
        if (c.a0 < 0 || c.a0 > 5) {
            message = "Invalid clothing slot.";
            return false;
        }
        return w.removeClothing(c.a0, message);
    case 13:
    case 35: {
        const Part* part = findPartInReach(w, c.a0, 4.5f, message);
        if (part == nullptr || !canEditPart(s, actor, c.a0, message) || !carriesTool(w, handSawItemKind, message)) {
            return false;
        }
        // Type 35 saws the part in half and ignores the client's measurements: a y size of 2.4
        // cuts at 1.2. Type 13 uses a4 and float0 as sent.
        if (c.type == 35) {
            return w.sawCut(c.a0, 1, message, static_cast<float>(partSize(*part).y * 0.5));
        }
        return w.sawCut(c.a0, c.a4, message, c.float0);
    }
    case 14: {
        const Part* log = findPartInReach(w, c.a0, 7.5f, message);
        if (log == nullptr || !canEditPart(s, actor, c.a0, message) || c.a4 > 98) {
            return false;
        }
        // Either the player has a saw or a suitable workbench is near, so this is not a plain
        // carriesTool check.
        if (!procedures::hasSawAccess(s, actor, *log)) {
            message = "Carry a saw or use a nearby workbench fitted with a saw mount.";
            return false;
        }
        return w.processLog(c.a0, c.a4, message);
    }
    case 15: {
        // Both parts must be in reach and editable, because the connection changes the two of
        // them.
        if (findPartInReach(w, c.a0, 14.0f, message) == nullptr || findPartInReach(w, c.a1, 14.0f, message) == nullptr ||
            !canEditPart(s, actor, c.a0, message) || !canEditPart(s, actor, c.a1, message) ||
            !carriesTool(w, assemblyToolItemKind, message) || c.a4 > 2) {
            return false;
        }
        if (!w.connectMechanical(c.a0, c.a1, c.a4, message)) {
            return false;
        }
        // Only the second part is examined, so the order of the two ids matters. If it is a
        // bearing it gets mode 2 for an a4 of 2, and mode 1 for 0 or 1.
        const Part* target = w.findPart(c.a1);
        if (target != nullptr && target->kind == kindValue(PartKind::Bearing)) {
            return w.setBearingMode(c.a1, c.a4 == 2 ? 2 : 1, message);
        }
        return true;
    }
    case 16:
        if (findPartInReach(w, c.a0, 6.0f, message) == nullptr || !canEditPart(s, actor, c.a0, message) ||
            !carriesTool(w, assemblyToolItemKind, message)) {
            return false;
        }
        w.removeConnectionsOfPart(c.a0);
        return true;
    case 17: {
        if (findPartInReach(w, c.a0, 6.0f, message) == nullptr || !canEditPart(s, actor, c.a0, message) ||
            !carriesTool(w, assemblyToolItemKind, message) || c.a4 > 2) {
            return false;
        }
        if (!w.setBearingMode(c.a0, c.a4, message)) {
            return false;
        }
        Part* bearing = w.findPart(c.a0);
        // Mode 1 stores steering values and mode 2 drive values; mode 0 leaves both sets
        // untouched. The client's numbers are clamped rather than refused: a steering ratio of 2.0
        // is stored as 1.4.
        if (c.a4 == 1) {
            bearing->steerReversed = c.flag;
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
    case 18:
        if (!w.campEnabled || !withinReach(w, campOrigin(w), 4.0f)) {
            message = "Move closer to the campfire.";
            return false;
        }
        w.campfireLit = !w.campfireLit;
        return true;
    case 19:
    case 39:
    case 40:
    case 41:
        return procedures::operateLight(s, actor, c, message);
    case 20:
        return w.craftFirePit(message);
    case 21: {
        if (!carriesTool(w, scrapAxeItemKind, message)) {
            return false;
        }
        // The tree handed to fellDeadTree is the World's own record; the client supplies only its
        // id, and a match out of reach counts as not found.
        for (const WorldTree& tree : w.treesNear(8.0f, w.playerPosition)) {
            if (tree.id == c.worldId && withinReach(w, Vec3{tree.x, tree.y, tree.z}, 4.5f)) {
                return w.fellDeadTree(tree, message);
            }
        }
        message = "Tree is no longer available.";
        return false;
    }
    case 22:
        return procedures::buildStorage(s, actor, c, message);
    case 23:
        return procedures::recoverStorage(s, c, message);
    case 24:
        return procedures::placeRadio(s, actor, c, message);
    case 25:
    case 42:
        return procedures::tuneOrRecoverRadio(s, c, message);
    case 26: {
        const ItemRecord* wheel = selectedHeldItem(w, c.a2, message);
        const Part* axle = findPartInReach(w, c.a0, 6.0f, message);
        if (wheel == nullptr || axle == nullptr || !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        // The message is cleared so that a mismatch is refused without a sentence, whatever the
        // lookups above may have left in it.
        if (wheel->kind != wheelKind || axle->kind != kindValue(PartKind::TrailerAxle)) {
            message.clear();
            return false;
        }
        // The sign of a4 picks the axle end: 0 or more is end 1, a negative value end 0. Bit 0 or
        // bit 1 of flags records the wheel, so end 1 sets the value 2.
        const int32_t end = c.a4 >= 0 ? 1 : 0;
        Part* target = w.findPart(c.a0);
        if ((target->flags & (1u << end)) != 0) {
            message = "That axle end already has a wheel.";
            return false;
        }
        target->flags |= 1u << end;
        // The axle keeps the wheel's condition, which has to be copied before the held item is
        // consumed.
        target->axleWheelCondition[end] = wheel->condition;
        consumeSelectedHeldItem(w, c.a2);
        return true;
    }
    case 27: {
        // An a0 below 1 means the jeep, vehicle 0.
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
    case 28:
        // The checks run from left to right and stop at the first refusal, so the bed is not
        // claimed unless it is free of a hold and in reach.
        return checkBedNotHeld(s, c.a0, message) && bedInReach(w, c.a0, message) && w.claimBed(c.a0, message);
    case 29:
    case 30:
        // The hold ends only if the move succeeds; after a refused one the player still has the
        // build and can try another place.
        return procedures::moveHeldBuild(s, actor, c, message) && eraseReservationOf(player);
    case 31:
        // With a build in hand this works like 29 and 30. Without one it goes to a separate
        // procedure that involves no reservation.
        if (holdsReservation(s, actor)) {
            return procedures::moveHeldBuild(s, actor, c, message) && eraseReservationOf(player);
        }
        return procedures::hitchWithoutHold(s, c, message);
    case 32:
        if (someoneSeatedIn(s, c.a0, 0)) {
            message = "Leave all seats before unhitching this trailer.";
            return false;
        }
        if (reservationHoldsAssembly(s, c.a0)) {
            message = "That build is reserved for editing.";
            return false;
        }
        // An id below 1 is refused, so the jeep, vehicle 0, cannot be unhitched as if it were a
        // trailer.
        if (c.a0 < 1 || !vehicleWithin(w, c.a0, 8.0f)) {
            message = "Move closer to the trailer.";
            return false;
        }
        return w.unhitchTrailer(c.a0, message);
    case 33:
        return procedures::grabBuild(s, actor, c, message);
    case 34:
        // The flag chooses between restoring the held build and only ending the hold. The command
        // reports success on both paths.
        if (c.flag) {
            restoreReservation(actor);
        } else {
            eraseReservationOf(player);
        }
        return true;
    case 36: {
        const Part* station = findPartInReach(w, c.a0, 4.5f, message);
        if (station == nullptr || !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        // Linked storages must be in reach as well as the station; 0 means that nothing is linked
        // on that side.
        for (const int32_t linked : {station->workstationStorageA, station->workstationStorageB}) {
            if (linked != 0 && storageInReach(s, linked, message) == nullptr) {
                return false;
            }
        }
        return w.makePlywoodPanels(c.a0, c.a7, c.a8, c.a4, c.a3, c.flag, message);
    }
    case 37:
        return procedures::toggleHeadlamps(s, c, message);
    case 38: {
        if (c.a0 < 1) {
            if (!w.hasRadar() || !(w.inDriverSeat || vehicleWithin(w, 0, 5.0f))) {
                message = "No accessible radar.";
                return false;
            }
            // Cycles through channels 1 to 8: 3 gives 4, and 8 gives 8 % 8 + 1 = 1.
            w.jeepRadioChannel = w.jeepRadioChannel % 8 + 1;
            return true;
        }
        const Part* radar = findPartInReach(w, c.a0, 6.0f, message);
        if (radar == nullptr) {
            return false;
        }
        // This must come before the write to flags below: other kinds use that field differently,
        // such as the wheel bits of a trailer axle.
        if (radar->kind != 19) {
            message.clear();
            return false;
        }
        const int32_t channel = w.radarChannel(radar) % 8 + 1;
        // The channel number replaces the whole flags field of a radar part, stepping from 1 to 8
        // in the same way as the jeep's.
        w.findPart(c.a0)->flags = static_cast<uint32_t>(channel);
        return true;
    }
    case 43:
        if (!propInReach(w, c.worldId, propReach)) {
            message = "That prop is out of reach or has already been salvaged.";
            return false;
        }
        return w.takeProp(c.worldId, message);
    case 44:
        // An a0 of 0 means a prop of the world named by worldId; otherwise a0 is a placed pallet.
        if (c.a0 == 0) {
            if (!propInReach(w, c.worldId, propReach)) {
                message = "That prop is out of reach or has already been salvaged.";
                return false;
            }
            return w.dismantleProp(c.worldId, message);
        }
        // A command for a placed pallet must leave worldId at 0, so that it names exactly one
        // target.
        if (c.worldId != 0) {
            return false;
        }
        return findPartInReach(w, c.a0, 4.0f, message) != nullptr && canEditPart(s, actor, c.a0, message) &&
               w.dismantlePlacedPallet(c.a0, message);
    case 45:
        return w.eatCarried(c.a5, c.a0, message);
    case 46:
        return procedures::toggleDoor(s, actor, c, message);
    case 47: {
        const Part* part = findPartInReach(w, c.a0, 5.0f, message);
        if (part == nullptr) {
            return false;
        }
        if (reservationHoldsPart(s, c.a0)) {
            message = "Finish moving that furniture before opening it.";
            return false;
        }
        const bool compartment = part->kind == kindValue(PartKind::BusSkirtCompartment);
        // The door is tested before any storage is made, so a closed compartment gets its own
        // sentence rather than the general one below.
        if (compartment && !w.isCompartmentOpen(c.a0)) {
            message = "Open the compartment door first.";
            return false;
        }
        // The two calls report differently: the compartment one is used as a bool, the furniture
        // one gives a number where 0 means no storage. Success says only that the storage exists;
        // moving items takes further commands.
        const bool opened = compartment ? w.ensureCompartmentStorage(c.a0) : w.ensureFurnitureStorage(c.a0) != 0;
        if (!opened) {
            message = "This item has no accessible storage.";
            return false;
        }
        return true;
    }
    case 48:
        if (!propInReach(w, c.worldId, propReach)) {
            message = "That register is out of reach.";
            return false;
        }
        // A result of 0 or less counts as a refusal.
        return w.searchRegister(c.worldId, message) > 0;
    case 49:
        return findPartInReach(w, c.a0, 4.0f, message) != nullptr && w.harvestTomato(c.a0, c.a4, message);
    case 50: {
        if (!checkBedNotHeld(s, c.a0, message)) {
            return false;
        }
        // The other sleepers are looked up in the roster, because the World's sleepingBed holds
        // the acting player's value at this point.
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
        // The stored input is cleared so that the last movement received does not carry on while
        // the player sleeps.
        player.inputMoveX = 0.0f;
        player.inputMoveZ = 0.0f;
        player.inputThirdAxis = 0.0f;
        player.inputFlags = {};
        return true;
    }
    case 51:
    case 52:
        if (!w.inDriverSeat || w.inPassengerSeat) {
            message = "Use the driver's seat to operate ignition or horn.";
            return false;
        }
        // The vehicle comes from the seat and not from the command, so a driver can start or sound
        // only the one they sit in.
        return c.type == 51 ? w.startEngine(w.seatAssemblyId, message) : w.soundHorn(w.seatAssemblyId, message);
    case 53:
        return w.selectWeapon(c.a2, message);
    case 54:
        w.setShotgunAim(c.flag);
        return true;
    case 55:
        return procedures::attack(s, actor, c, message);
    case 56:
        return w.reloadShotgun(message);
    case 57:
        return findPartInReach(w, c.a0, 3.0f, message) != nullptr && canEditPart(s, actor, c.a0, message) &&
               w.pickUpPlacedTool(c.a0, message);
    case 58:
        return procedures::pour(s, c, message);
    case 60:
        return procedures::connectFuelLine(s, player, c, message);
    case 61:
        return procedures::disconnectAtPort(s, player, c, message);
    case 62:
        return procedures::selectFuelPoint(s, player, c, message);
    case 63: {
        if (findPartInReach(w, c.a0, 4.5f, message) == nullptr || !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        // Each storage to be linked must be in reach unless it is 0, which stands for no storage
        // on that side.
        for (const int32_t linked : {c.a5, c.a6}) {
            if (linked != 0 && storageInReach(s, linked, message) == nullptr) {
                return false;
            }
        }
        return w.linkWorkstationStorage(c.a0, c.a5, c.a6, message);
    }
    case 64:
        return procedures::drink(s, c, message);
    case 65:
        return procedures::addHoseSupport(s, actor, player, c, message);
    case 66:
        // A negative portPart means that no port is selected, so there is no route to shorten.
        if (!carriesTool(w, assemblyToolItemKind, message) || player.fuelSelection.portPart < 0) {
            return false;
        }
        // Taking back a point from an empty route changes nothing and still succeeds.
        if (!player.fuelSelection.routePoints.empty()) {
            player.fuelSelection.routePoints.pop_back();
        }
        return true;
    case 67:
    case 68:
        // Only adding oil uses a hotbar slot, so the trip meter reset is not held to a valid a2.
        if (c.type == 68 && !isSlot(c.a2)) {
            message = "Select a vessel of oil on the hotbar.";
            return false;
        }
        // Sitting in the vehicle is enough, even if its stored position is more than 5 away from
        // the player.
        if (!seatedInVehicle(w, c.a0) && !vehicleWithin(w, c.a0, 5.0f)) {
            return false;
        }
        return c.type == 67 ? w.resetTripMeter(c.a0, message) : w.addEngineOil(c.a0, c.a2, message);
    case 69:
        return procedures::cutHose(s, actor, player, c, message);
    case 70:
        return procedures::connectFillHose(s, player, c, message);
    case 71:
        return procedures::fillerTransfer(s, c, message);
    case 72:
        if (!w.inDriverSeat || w.inPassengerSeat) {
            message = "Use the driver's seat to operate the parking brake.";
            return false;
        }
        return w.toggleParkingBrake(w.seatAssemblyId, message);
    case 73:
        return storageInReach(s, c.a0, message) != nullptr && w.renameStorage(c.a0, c.text, message);
    default:
        // Unknown types end here after passing the gates. Type 59 does not, since it has returned
        // before the switch.
        message = "This action is not available on the server.";
        return false;
    }
}

}  // namespace korvale::net
