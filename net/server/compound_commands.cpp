/*
 * Carries out player commands that need several checks and several changes to the World, from
 * moving items and building to lights, radios, doors, weapons and liquids. A handler returns true
 * when the command took effect and false when it was refused, in many cases with a message for the
 * player. The acting player's position, hotbar, pack and seat are read from the World itself,
 * while reservations sit in the server state and the fuel selection in PlayerState. Some commands
 * form sequences: grabBuild records the reservation that moveHeldBuild requires, and
 * selectFuelPoint starts the selection that addHoseSupport extends and the two connect handlers
 * use up.
 */
#include "net/server/compound_commands.h"

#include <algorithm>
#include <cmath>

#include "net/protocol/client_command.h"
#include "net/server/command_checks.h"
#include "net/server/game_server_impl.h"
#include "sim/construction/building_lighting.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/loose_items.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/part_removal.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/points_of_interest.h"
#include "world/static_boxes.h"

// Every procedure checks in its fixed order and stops at the first refusal. Those that
// change the World before a later step can fail rely on the command path's World copy.

namespace korvale::net::procedures {

namespace {

// Lifetime of a fuel selection in seconds of server uptime. Adding a hose support starts it again,
// so a long route does not have to be finished within one period.
constexpr double selectionSeconds = 45.0;
constexpr uint64_t portTypeShift = 32;

// Vehicle id 0 stands for the jeep. A loose part outside any assembly also yields 0, so a caller
// that must tell the two apart has to look at onJeep as well.
int32_t vehicleOfPart(const Part& part)
{
    return part.onJeep ? 0 : part.assemblyId;
}

uint64_t typedPort(int32_t type, int32_t partId)
{
    // The port type fills the upper 32 bits and the part id the lower 32, so type 3 on part 7
    // gives 12884901895. The cast to uint32_t stops a negative id from being sign-extended over
    // the type bits.
    return (static_cast<uint64_t>(type) << portTypeShift) | static_cast<uint32_t>(partId);
}

// The vessel's part and build for the reservation test of pouring and drinking; a loose
// item riding on a carrier part answers with the carrier.
void vesselHolder(const World& w, const Part& proxy, uint64_t worldId, int32_t& partId, int32_t& assembly)
{
    // Starts from the vessel's own ids, which stand unless the world id names a loose item that
    // rides on a carrier.
    partId = proxy.id;
    assembly = proxy.assemblyId;
    if (identityTag(worldId) == droppedItemTag) {
        // Masks off the identity tag, leaving the loose item's own id in the low bits.
        const int32_t looseId = static_cast<int32_t>(worldId & ((uint64_t{1} << identityTagShift) - 1));
        for (const LooseItem& item : w.looseItems) {
            if (item.id == looseId && item.carrierPartId != 0) {
                partId = item.carrierPartId;
                const Part* carrier = w.findPart(partId);
                // A carrier id that no longer matches a part leaves the assembly at 0, while the
                // part id is still reported.
                assembly = carrier != nullptr ? carrier->assemblyId : 0;
            }
        }
    }
}

bool selectionLive(const GameServer::Impl& s, const PlayerState& p)
{
    // A negative portPart means nothing is selected. The expiry is an uptime instant and not a
    // countdown, and the selection still counts at that exact instant.
    return p.fuelSelection.portPart >= 0 && s.uptime <= p.fuelSelection.expiry;
}

}  // namespace

// The search radius of 8 is wider than the reach of 3.2, so an item that is present but out of
// reach gets its own message, distinct from one that is gone.
bool collectWorldItem(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    for (const WorldItem& entry : w.worldItemsNear(8.0f, w.playerPosition)) {
        if (entry.id != c.worldId || w.isResourceRemoved(entry.id)) {
            continue;
        }
        if (!w.isItemReachable(entry, 3.2f)) {
            message = "Move closer to the visible side of that item.";
            return false;
        }
        ItemRecord item = itemOfWorldItem(entry);
        // A collected item starts with full charge, whatever charge the converted record had.
        item.charge = 100.0f;
        if (!giveItemToActingPlayer(w, item)) {
            message = "No room for this item.";
            return false;
        }
        // The entry is marked and not deleted, and the test at the top of the loop skips marked
        // ids, so a second collector is refused. Marking after the hand-over leaves the item in
        // the world when there is no room for it.
        w.markResourceRemoved(entry.id);
        return true;
    }
    message = "That item has already been collected or is too far away.";
    return false;
}

// The source codes match those of transferItems: 1 is the storage named by a1 and 2 is the hotbar.
// With the flag set the command releases a held part during placement, which narrows what may be
// dropped.
bool dropItem(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    int32_t source = c.a5;
    int32_t index = c.a0;
    // A command with a5 and a0 both zero means the hotbar slot in a2. Other combinations pass
    // through as they are.
    if (c.a5 == 0 && c.a0 == 0) {
        source = 2;
        index = c.a2;
    }
    if (source == 1 && storageInReach(s, c.a1, message) == nullptr) {
        return false;
    }
    if (c.flag) {
        // The range test comes before the slot is read, so an index outside the hotbar gives a
        // null item and a refusal, not a read past the array.
        const bool heldSlot = source == 2 && index >= 0 && index < static_cast<int32_t>(hotbarSlotCount);
        const ItemRecord* item = heldSlot ? &w.hotbar[index] : nullptr;
        // Accepts items that can become a part and items that exist only as loose objects. An
        // empty slot is refused too.
        if (item == nullptr || item->count <= 0 ||
            (partKindForItem(item->kind) == noPartKind && !isLooseOnlyItemKind(item->kind))) {
            message = "Only a held building part can be released during placement.";
            return false;
        }
    }
    const Part& p = c.placement;
    return w.dropItem(source, index, c.a1, c.a3, message, p.yaw, p.pitch, p.roll, c.pointA, c.flag);
}

// Turns the selected hotbar item into a part or a loose item. The client's placement supplies the
// pose and the frame, while kind, condition, finish, contents and charge are taken from the held
// item.
bool placeHeldPart(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const ItemRecord* held = selectedHeldItem(w, c.a2, message);
    if (held == nullptr) {
        return false;
    }
    const Part& pose = c.placement;
    // Loose-only items leave here, before a Part is built, so the support and seat rules further
    // down apply to parts alone.
    if (isLooseOnlyItemKind(held->kind)) {
        return w.placeLooseItem(c.a2, message, pose.yaw, pose.pitch, pose.roll, pose.position);
    }
    const int32_t kind = partKindForItem(held->kind);
    if (kind == noPartKind) {
        message = "This item cannot be placed as a part.";
        return false;
    }
    Part part;
    part.kind = kind;
    part.position = pose.position;
    part.yaw = pose.yaw;
    part.pitch = pose.pitch;
    part.roll = pose.roll;
    part.onJeep = pose.onJeep;
    part.assemblyId = pose.assemblyId;
    part.onRotatingFace = pose.onRotatingFace;
    part.condition = held->condition;
    part.finish = held->finish;
    part.contents = held->contents;
    part.loadedShells = held->loadedShells;
    part.batteryCharge = held->charge;
    const ItemRecord measured = itemMeasurements(*held);
    // Measured sizes are used only when all three are positive. An item measured as 1.2 by 0.4 by
    // 0 keeps the size a new Part starts with.
    if (measured.sizeX > 0.0f && measured.sizeY > 0.0f && measured.sizeZ > 0.0f) {
        part.size = Vec3{measured.sizeX, measured.sizeY, measured.sizeZ};
    }
    if (part.onJeep && !w.jeepPresent) {
        message = "No jeep exists here.";
        return false;
    }
    // The part's position is relative to the jeep or assembly it belongs to, so it is converted to
    // world space before the distance is tested.
    if (!withinReach(w, w.partWorldPosition(part), 14.0f)) {
        message = "Placement is outside your build reach.";
        return false;
    }
    if (c.a1 != 0) {
        const Part* support = findPartInReach(w, c.a1, 14.0f, message);
        if (support == nullptr || !canEditPart(s, actor, c.a1, message)) {
            return false;
        }
        // The pose was aimed in the support's frame. If the support has since moved to another
        // build, the same coordinates would mean a different place, so the player must aim again.
        if (support->onJeep != part.onJeep || support->assemblyId != part.assemblyId) {
            message = "The attachment frame changed. Aim again.";
            return false;
        }
    } else if (part.assemblyId != 0) {
        // Without a support a part may go on the jeep or stand free, but it cannot join an
        // assembly merely by naming its id.
        message = "Select a part when extending an assembly.";
        return false;
    }
    if (part.onJeep && someoneSeatedIn(s, 0, actor)) {
        message = "Someone is seated in the jeep.";
        return false;
    }
    if (!w.placePart(c.a1, message, part)) {
        return false;
    }
    // Relies on placePart having put the new part at the end of w.parts. The id is read before the
    // storage calls so that both work on the same part.
    const int32_t newest = w.parts.back().id;
    w.ensureFurnitureStorage(newest);
    w.ensureCompartmentStorage(newest);
    // The held item is spent last, so a refused placement costs the player nothing.
    consumeSelectedHeldItem(w, c.a2);
    return true;
}

// Gives a placed part back to the player as an item. Reach is measured to the closest point of the
// part's box and not to its centre, so a long part can be recovered from either end.
bool recoverPart(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const Part* found = w.findPart(c.a0);
    if (found == nullptr) {
        message = "That part no longer exists.";
        return false;
    }
    // Works on a copy, so later calls that change w.parts cannot leave this function reading
    // through an outdated pointer.
    const Part part = *found;
    const Vec3 centre = w.partWorldPosition(part);
    const Vec3 size = partSize(part);
    Vec3 nearest = centre;
    const Vec3 offset{w.playerPosition.x - centre.x, w.playerPosition.y - centre.y, w.playerPosition.z - centre.z};
    const Vec3 units[3] = {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
    const double halves[3] = {size.x * 0.5, size.y * 0.5, size.z * 0.5};
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis = w.partVectorToWorld(part, units[i]);
        // Projects the player's offset onto one axis of the part and limits it to the half size.
        // For a part 4 long with the player 7 from its centre along that axis, the value is cut to
        // 2, leaving a distance of 5, which passes the limit of 6 where the centre would fail.
        const double along = std::clamp(offset.x * axis.x + offset.y * axis.y + offset.z * axis.z, -halves[i], halves[i]);
        nearest = Vec3{nearest.x + axis.x * along, nearest.y + axis.y * along, nearest.z + axis.z * along};
    }
    if (!withinReach(w, nearest, 6.0f)) {
        message = "Move closer to that part.";
        return false;
    }
    if (!canEditPart(s, actor, c.a0, message)) {
        return false;
    }
    // Wooden pallets and camp furniture come away by hand; other kinds need a wrench.
    if (part.kind != kindValue(PartKind::WoodenPallet) && !isCampFurniturePartKind(part.kind) &&
        !carriesTool(w, kindValue(ItemKind::Wrench), message)) {
        return false;
    }
    if (!w.canRemovePart(c.a0, message)) {
        return false;
    }
    // These light fixtures are handed to removeLightFixture, the same route operateLight uses, and
    // skip the return and erase steps below.
    if (part.kind == kindValue(PartKind::DomeLight) || part.kind == kindValue(PartKind::HangingCampLamp) ||
        part.kind == kindValue(PartKind::FluorescentTroffer)) {
        LightTarget target;
        target.partId = c.a0;
        return w.removeLightFixture(target, message);
    }
    // The part is erased only after the player has received it, so a full inventory leaves it
    // standing. An axle comes back together with its fitted wheels and therefore has a refusal of
    // its own.
    switch (givePartToActingPlayer(w, part)) {
    case PartReturn::NoRoomForPart:
        message = "No room for the recovered part.";
        return false;
    case PartReturn::NoRoomForWheels:
        message = "Make room for the axle and both fitted wheels.";
        return false;
    case PartReturn::Given:
        break;
    }
    eraseRecoveredPart(w, c.a0);
    return true;
}

// Moves a3 items from the place coded in a5 to the one coded in a6, where 0 is the pack, 1 a
// storage and 2 the hotbar. The items leave the source before the destination is tested, so a
// refusal in the second half happens while they exist only in the local record.
bool transferItems(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    if (c.a3 < 1 || c.a3 > 1000 || c.a5 < 0 || c.a5 > 2 || c.a6 < 0 || c.a6 > 2) {
        message = "Invalid inventory transfer.";
        return false;
    }
    InventoryGrid* storageGrid = nullptr;
    if (c.a5 == 1 || c.a6 == 1) {
        if (storageInReach(s, c.a1, message) == nullptr) {
            return false;
        }
        // A single storage id serves both ends, so a move from storage to storage rearranges one
        // grid and cannot carry items between two chests.
        storageGrid = &w.findStorage(c.a1)->contents;
    }
    ItemRecord moving;
    if (c.a5 == 2) {
        // The slot must hold at least the requested count. Fewer means the client acted on an
        // outdated view of the stack.
        if (c.a0 < 0 || c.a0 >= static_cast<int32_t>(hotbarSlotCount) || w.hotbar[c.a0].count < c.a3) {
            message = "The source stack changed.";
            return false;
        }
        moving = w.hotbar[c.a0];
        moving.count = c.a3;
        w.hotbar[c.a0].count -= c.a3;
        if (w.hotbar[c.a0].count == 0) {
            // A slot that reaches zero is reset entirely, so no kind or condition of the old item
            // lingers in an empty slot.
            w.hotbar[c.a0] = ItemRecord{};
        }
    } else {
        InventoryGrid& from = c.a5 == 1 ? *storageGrid : w.pack;
        if (!from.takeItems(c.a0, c.a3, moving)) {
            message = "The source stack changed.";
            return false;
        }
    }
    if (c.a6 == 2) {
        const int32_t limit = itemKindInfo(moving.kind).stackLimit;
        // A slot of -1 lets the server choose: matching stacks are topped up first, then one empty
        // slot takes the rest. With a limit of 20, stacks of 15 and 18 and 10 items to move, the
        // stacks take 5 and 2 and the last 3 go to an empty slot.
        if (c.a2 == -1) {
            for (ItemRecord& slot : w.hotbar) {
                if (moving.count > 0 && slot.count > 0 && itemRecordsEqual(slot, moving) && slot.count < limit) {
                    const int32_t add = std::min(limit - slot.count, moving.count);
                    slot.count += add;
                    moving.count -= add;
                }
            }
            if (moving.count == 0) {
                return true;
            }
            for (int32_t i = 0; i < static_cast<int32_t>(hotbarSlotCount); ++i) {
                // The remainder is never split over several empty slots. With a limit of 20, 25
                // items that match no stack are refused even if two slots are free.
                if (w.hotbar[i].count == 0 && moving.count <= limit && canHoldInHotbarSlot(i, moving)) {
                    w.hotbar[i] = moving;
                    return true;
                }
            }
            message = "No held slot has room for this item.";
            return false;
        }
        // A single unit is tested against the slot, so the answer depends on the item and not on
        // the size of the stack.
        ItemRecord unit = moving;
        unit.count = 1;
        if (c.a2 < 0 || c.a2 >= static_cast<int32_t>(hotbarSlotCount) || !canHoldInHotbarSlot(c.a2, unit)) {
            message = "This item does not fit that hotbar slot.";
            return false;
        }
        ItemRecord& slot = w.hotbar[c.a2];
        if (slot.count == 0) {
            slot = moving;
            return true;
        }
        // Merging is all or nothing here: a stack that would pass the limit is refused and not
        // partly added.
        if (!itemRecordsEqual(slot, moving) || slot.count + moving.count > limit) {
            message = "Destination slot is occupied or full.";
            return false;
        }
        slot.count += moving.count;
        return true;
    }
    InventoryGrid& to = c.a6 == 1 ? *storageGrid : w.pack;
    // The grid finds the spot itself when both coordinates are negative. If just one is negative,
    // the request still goes to placeAt.
    const bool placed = c.a7 < 0 && c.a8 < 0 ? to.addItems(moving) : to.placeAt(c.a7, c.a8, c.flag, moving);
    if (!placed) {
        message = "This stack does not fit at the destination.";
        return false;
    }
    return true;
}

// Sawing is possible in two ways: with a carried hand saw close to the log, or at a working
// station that has a working saw mount in the same build.
bool hasSawAccess(GameServer::Impl& s, int32_t actor, const Part& log)
{
    World& w = s.world;
    const Vec3 logAt = w.partWorldPosition(log);
    if (w.countCarried(kindValue(ItemKind::HandSaw)) >= 1 && withinReach(w, logAt, 4.5f)) {
        return true;
    }
    // Refusals are collected here and dropped, because one station the player may not edit does
    // not rule out the next.
    std::string ignored;
    for (const Part& station : w.parts) {
        const bool tool = station.kind == kindValue(PartKind::SawMount) ||
                          station.kind == kindValue(PartKind::WorkbenchHardware);
        const Vec3 at = w.partWorldPosition(station);
        // The station must be near the player and the log near the station, so the log can lie
        // further off than with a hand saw, for example 4 to the station plus 3.9 to the log. The
        // negated comparisons also reject NaN.
        if (!tool || !(station.condition > 0.0f) || !withinReach(w, at, 4.5f) || !(distanceBetween(at, logAt) < 4.0f)) {
            continue;
        }
        // A workbench needs a separate mount within 3 of it. A saw mount acting as the station
        // meets this by itself, since the loop also visits it at distance 0.
        for (const Part& mount : w.parts) {
            if (mount.kind == kindValue(PartKind::SawMount) && mount.condition > 0.0f &&
                mount.assemblyId == station.assemblyId && mount.onJeep == station.onJeep &&
                distanceBetween(w.partWorldPosition(mount), at) < 3.0f && canEditPart(s, actor, station.id, ignored) &&
                canEditPart(s, actor, mount.id, ignored)) {
                return true;
            }
        }
    }
    return false;
}

// Handles lights on placed parts, named by a0, and lights that belong to a building, named by its
// site and a fixture index. Both branches fill the same target, which the final switch acts on.
bool operateLight(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    LightTarget target;
    target.partId = c.a0;
    target.fixtureIndex = c.a4;
    if (c.a0 != 0) {
        if (findPartInReach(w, c.a0, 6.0f, message) == nullptr) {
            return false;
        }
        // Switching a light needs reach alone. Fitting or removing something changes the part and
        // so needs edit permission too.
        if (commandTypeOf(c) != CommandType::SwitchLight && !canEditPart(s, actor, c.a0, message)) {
            return false;
        }
        if (commandTypeOf(c) == CommandType::SwitchLight && c.a5 == 2) {
            return w.togglePartSwitch(c.a0, message);
        }
    } else {
        if (c.a1 > 13) {
            message = "Invalid building fixture.";
            return false;
        }
        bool found = false;
        for (const PointOfInterest& site : w.pointsOfInterestNear(35.0f, w.playerPosition)) {
            // The id, the kind and the position to within 0.1 must all agree with a site the
            // server finds nearby. The target then takes the server's record of the site and not
            // the client's values.
            if (site.id == c.worldId && site.kind == c.a1 &&
                distanceBetween(Vec3{site.x, site.y, site.z}, c.pointA) < 0.1f) {
                target.structure = site;
                found = true;
                break;
            }
        }
        if (!found) {
            message = "Building is too far away.";
            return false;
        }
        const uint64_t key = structureLightingKey(target.structure);
        // An a5 of 1 means the wall switch and not a lamp. RemoveLightFixture then takes the
        // switch off the wall, and any other command type flips it.
        if (c.a5 == 1) {
            for (const LightSwitch& sw : w.lightSwitchesNear(8.0f, w.playerPosition)) {
                if (structureLightingKey(sw.structure) == key && withinReach(w, sw.position, 5.0f)) {
                    return commandTypeOf(c) == CommandType::RemoveLightFixture
                               ? w.takeBuildingSwitch(target.structure, message)
                               : w.toggleBuildingSwitch(target.structure, message);
                }
            }
            message = "Move closer to the light switch.";
            return false;
        }
        bool near = false;
        for (const LightSource& light : w.lightSourcesNear(10.0f, w.playerPosition)) {
            // A partId of 0 marks a fixture of the building itself, so a player-placed lamp nearby
            // cannot satisfy the test.
            near = near || (light.partId == 0 && structureLightingKey(light.structure) == key &&
                            light.fixtureIndex == c.a4 && withinReach(w, light.position, 7.0f));
        }
        if (!near) {
            message = "Move closer to the light fixture.";
            return false;
        }
    }
    switch (commandTypeOf(c)) {
    case CommandType::RemoveLightFixture:
        return w.removeLightFixture(target, message);
    case CommandType::FitFluorescentTube:
        return w.installFluorescentTube(target, c.a7, c.a2, message);
    case CommandType::RemoveFluorescentTube:
        return w.removeFluorescentTube(target, c.a7, message);
    default:
        // Reached by SwitchLight and by any other type without a case of its own.
        return w.toggleLight(target, message);
    }
}

// Builds a chest from the selected chest hardware, on the jeep when the flag is set and otherwise
// in the assembly named by a0.
bool buildStorage(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const ItemRecord* held = selectedHeldItem(w, c.a2, message);
    if (held == nullptr || held->kind != kindValue(ItemKind::SmallChestHardware)) {
        // Clears whatever selectedHeldItem wrote, so this refusal reaches the caller without text.
        message.clear();
        return false;
    }
    const float condition = held->condition;
    // Vehicle 0 is the jeep. With no flag and no assembly the chest stands free and there are no
    // seats to check.
    if ((c.flag || c.a0 != 0) && someoneSeatedIn(s, c.flag ? 0 : c.a0, 0)) {
        message = "Someone is seated in this storage build.";
        return false;
    }
    if (reservationHoldsAssembly(s, c.a0)) {
        message = "That assembly is reserved for editing.";
        return false;
    }
    const int32_t assembly = c.flag ? 0 : c.a0;
    // Both points are given in the build's frame, and each must be in reach once converted to
    // world space.
    if (!withinReach(w, w.assemblyPointToWorld(c.flag, assembly, c.pointA), 14.0f) ||
        !withinReach(w, w.assemblyPointToWorld(c.flag, assembly, c.pointB), 14.0f)) {
        message = "Storage is outside build reach.";
        return false;
    }
    if (c.a1 != 0 && !canEditPart(s, actor, c.a1, message)) {
        return false;
    }
    const Part& p = c.placement;
    if (!w.addStorage(c.flag, message, assembly, p.yaw, p.pitch, p.roll, c.pointA, c.pointB)) {
        return false;
    }
    // Expects addStorage to have appended the new chest. The condition is written here because
    // that call is not given it.
    Storage& made = w.storages.back();
    made.condition = condition;
    // The chest already exists at this point, so a failed attachment is one of the late refusals
    // that must not be kept.
    if (c.a1 != 0 && !w.attachStorage(made.id, c.a1, c.a4 != 0, message)) {
        return false;
    }
    consumeSelectedHeldItem(w, c.a2);
    return true;
}

bool recoverStorage(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const Storage* storage = storageInReach(s, c.a0, message);
    if (storage == nullptr) {
        return false;
    }
    // Built-in storage belongs to a part and goes with it, so it cannot be turned into chest
    // hardware on its own.
    if (w.isBuiltInStorage(*storage)) {
        message = "Recover the owning fixture instead.";
        return false;
    }
    if ((storage->onJeep || storage->assemblyId >= 1) &&
        someoneSeatedIn(s, storage->onJeep ? 0 : storage->assemblyId, 0)) {
        message = "Someone is seated in this storage build.";
        return false;
    }
    // Only the hardware is handed back, so contents still inside would be lost with the chest.
    if (!storage->contents.entries.empty()) {
        message = "Empty the chest before recovering it.";
        return false;
    }
    ItemRecord hardware;
    hardware.kind = kindValue(ItemKind::SmallChestHardware);
    hardware.count = 1;
    hardware.condition = storage->condition;
    if (!giveItemToActingPlayer(w, hardware)) {
        message = "No room for chest hardware.";
        return false;
    }
    // Read before the erase, because storage points into the list and is no longer valid
    // afterwards.
    const int32_t assemblyId = storage->assemblyId;
    std::erase_if(w.storages, [&](const Storage& st) { return st.id == c.a0; });
    // The chest may have been the last thing in its assembly, which would otherwise remain as an
    // empty build.
    w.removeAssemblyIfEmpty(assemblyId);
    return true;
}

// Follows the same order as placeHeldPart: held item, reach, support and frame, seats, placement,
// and the item spent last.
bool placeRadio(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const ItemRecord* held = selectedHeldItem(w, c.a2, message);
    if (held == nullptr || held->kind != kindValue(ItemKind::CampRadio)) {
        message.clear();
        return false;
    }
    Part pose = c.placement;
    // The support is named by a1, so a parent sent along with the pose is discarded.
    pose.parentPartId = 0;
    if (!withinReach(w, w.partWorldPosition(pose), 14.0f)) {
        message = "Radio placement is outside your build reach.";
        return false;
    }
    if (c.a1 != 0) {
        const Part* support = findPartInReach(w, c.a1, 14.0f, message);
        if (support == nullptr || !canEditPart(s, actor, c.a1, message)) {
            return false;
        }
        if (support->onJeep != pose.onJeep || support->assemblyId != pose.assemblyId) {
            message = "The radio attachment frame changed. Aim again.";
            return false;
        }
    } else if (pose.assemblyId != 0) {
        message = "Select a support for this radio.";
        return false;
    }
    if (pose.onJeep && someoneSeatedIn(s, 0, actor)) {
        message = "Someone is seated in the jeep.";
        return false;
    }
    // Passes on the wear of the held radio, which tuneOrRecoverRadio returns to the item when the
    // radio is picked up again.
    if (!w.placeRadio(c.a1, message, held->condition, pose)) {
        return false;
    }
    consumeSelectedHeldItem(w, c.a2);
    return true;
}

bool tuneOrRecoverRadio(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    RadioBeacon* radio = nullptr;
    for (RadioBeacon& b : w.beacons) {
        // Distance is part of the search, so a radio that is too far away and one that does not
        // exist are refused with the same message.
        if (b.id == c.a0 && radio == nullptr && withinReach(w, w.radioBeaconPosition(b), 4.0f)) {
            radio = &b;
        }
    }
    if (radio == nullptr) {
        message = "Move closer to the camp radio.";
        return false;
    }
    // Looks through every player's reservation, the sender's included, since a radio riding on a
    // held build is listed there by grabBuild.
    for (const auto& [owner, r] : s.reservations) {
        if (r.radioIds.count(c.a0) != 0) {
            message = "Finish moving the radio support before changing it.";
            return false;
        }
    }
    if (commandTypeOf(c) == CommandType::TuneRadio) {
        // Out-of-range channels are pulled to the nearest valid one and not refused, so 0 becomes
        // 1 and 12 becomes 8.
        radio->channel = std::clamp(c.a4, 1, 8);
        radio->transmitting = c.flag;
        return true;
    }
    // Applies to recovery alone; tuning has already returned and is allowed while people are
    // seated. A free-standing radio has no seats to check.
    if ((radio->onJeep || radio->assemblyId >= 1) && someoneSeatedIn(s, radio->onJeep ? 0 : radio->assemblyId, 0)) {
        message = "Leave vehicle seats before removing the radio.";
        return false;
    }
    ItemRecord item;
    item.kind = kindValue(ItemKind::CampRadio);
    item.count = 1;
    item.condition = radio->condition;
    if (!giveItemToActingPlayer(w, item)) {
        message = "No room for camp radio.";
        return false;
    }
    std::erase_if(w.beacons, [&](const RadioBeacon& b) { return b.id == c.a0; });
    return true;
}

// Serves three commands on a grabbed build: a plain move, attaching it to something, and hitching
// it as a trailer. All of them move the build first. The reservation is read here but not ended.
bool moveHeldBuild(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const auto held = s.reservations.find(actor);
    // The command must name the very part that was grabbed, so a late message about an earlier
    // grab cannot move the current one.
    if (held == s.reservations.end() || held->second.grabbedPart != c.a0) {
        message = "Reserve this assembly before moving it.";
        return false;
    }
    const int32_t assembly = held->second.assembly;
    // For a hitch, a1 is the towing vehicle, which must be free of passengers and of editing
    // before the trailer is moved up to it.
    if (commandTypeOf(c) == CommandType::HitchTrailer) {
        if (someoneSeatedIn(s, c.a1, 0)) {
            message = "Someone is seated in the towing vehicle.";
            return false;
        }
        if (reservationHoldsAssembly(s, c.a1, actor)) {
            message = "Someone is editing the towing vehicle.";
            return false;
        }
    }
    if (!withinReach(w, c.pointA, 20.0f)) {
        message = "Move the assembly within build reach.";
        return false;
    }
    if (commandTypeOf(c) == CommandType::AttachHeldAssembly) {
        if (c.a1 != 0 && !canEditPart(s, actor, c.a1, message)) {
            return false;
        }
        if (c.flag && someoneSeatedIn(s, 0, actor)) {
            message = "Someone is seated in the jeep.";
            return false;
        }
    }
    const Part& p = c.placement;
    // The pose is applied before attaching or hitching, so both start from the new position. If
    // either then fails, the move has already been made.
    if (!w.moveBuild(assembly, message, p.yaw, p.pitch, p.roll, c.pointA)) {
        return false;
    }
    if (commandTypeOf(c) == CommandType::AttachHeldAssembly) {
        return w.attachBuild(assembly, c.a1, c.flag, message, c.a0, c.pointB, c.a4 != 0);
    }
    if (commandTypeOf(c) == CommandType::HitchTrailer) {
        return w.hitchTrailer(assembly, c.a1, c.a5, c.a6, message);
    }
    // Reached by the plain move alone; the attached and hitched cases have returned above.
    w.settleAssembly(assembly);
    return true;
}

// Hitches a trailer where it stands, with no reservation held and no move, so the player must be
// near the trailer itself.
bool hitchWithoutHold(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const Assembly* trailer = w.assemblyById(c.a0);
    if (trailer == nullptr || !withinReach(w, trailer->position, 8.0f) || someoneSeatedIn(s, c.a0, 0) ||
        someoneSeatedIn(s, c.a1, 0)) {
        message = "Move closer to an unoccupied trailer and towing vehicle.";
        return false;
    }
    // A hold by anyone on either side blocks the hitch, because the held build could still be
    // moved away.
    if (reservationHoldsAssembly(s, c.a0) || reservationHoldsAssembly(s, c.a1)) {
        message = "Someone is editing this hitch connection.";
        return false;
    }
    return w.hitchTrailer(c.a0, c.a1, c.a5, c.a6, message);
}

// Takes hold of the build around one part and records what belongs to it, so that other handlers
// can refuse to touch those pieces meanwhile.
bool grabBuild(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const Part* part = findPartInReach(w, c.a0, 6.0f, message);
    if (part == nullptr || !canEditPart(s, actor, c.a0, message) || !carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
        return false;
    }
    // The first condition keeps loose parts out, since vehicleOfPart would return 0 for them and
    // trailers behind the jeep would block the grab.
    if ((part->onJeep || part->assemblyId != 0) && w.hasTrailerHitchedTo(vehicleOfPart(*part))) {
        message = "Unhitch attached trailers before moving this build.";
        return false;
    }
    BuildReservation r;
    r.owner = actor;
    r.grabbedPart = c.a0;
    r.secondsLeft = reservationSeconds;
    // Copied before w.grabBuild runs, so it shows the World as it was before the hold changed
    // anything.
    r.grabCopy = w;
    const int32_t assembly = w.grabBuild(c.a0, message);
    if (assembly == 0) {
        return false;
    }
    r.assembly = assembly;
    // Members are gathered after the grab and by the id it returned, which need not be the
    // assembly the part belonged to before.
    for (const Part& p : w.parts) {
        if (p.assemblyId == assembly) {
            r.partIds.insert(p.id);
        }
    }
    for (const Storage& st : w.storages) {
        if (st.assemblyId == assembly) {
            r.storageIds.insert(st.id);
        }
    }
    for (const RadioBeacon& b : w.beacons) {
        if (b.assemblyId == assembly) {
            r.radioIds.insert(b.id);
        }
    }
    // Reservations are keyed by player, so a second grab replaces the first. The move avoids
    // duplicating the World copy stored inside.
    s.reservations.insert_or_assign(actor, std::move(r));
    return true;
}

bool toggleHeadlamps(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    // An a0 below 1 means the jeep, whose lamps are operated from its driver's seat; vehicle 0 in
    // seatAssemblyId is the jeep.
    if (c.a0 < 1) {
        if (!w.inDriverSeat || w.seatAssemblyId != 0) {
            message = "Use the jeep driver's seat to operate headlights.";
            return false;
        }
        w.jeepHeadlights = !w.jeepHeadlights;
        return true;
    }
    Part* part = w.findPart(c.a0);
    if (part == nullptr || (part->kind != kindValue(PartKind::BusBonnet)
        && part->kind != kindValue(PartKind::RoadsterFloor))) {
        message = "No vehicle headlamp assembly is selected.";
        return false;
    }
    const int32_t vehicle = vehicleOfPart(*part);
    const bool seatedThere = (w.inDriverSeat || w.inPassengerSeat) && w.seatAssemblyId == vehicle;
    // Sitting in the vehicle or standing on its platform is enough. Anyone else must be within 5
    // of the part.
    if (!seatedThere && w.platformOwner != vehicle && !withinReach(w, w.partWorldPosition(*part), 5.0f)) {
        message = "Move closer to the headlamp assembly.";
        return false;
    }
    if (reservationHoldsPart(s, c.a0) || reservationHoldsAssembly(s, part->assemblyId)) {
        message = "Finish moving this build before operating its lamps.";
        return false;
    }
    // Bit 0 of flags holds the lamp state. The exclusive-or flips it and leaves the other bits
    // alone, so 6 becomes 7 and then 6 again.
    part->flags ^= 1u;
    return true;
}

// Opens or closes a part, or the jeep's bonnet when a0 is 0. A door change is tried out on the
// World first and then refused if it would trap a player who was free before.
bool toggleDoor(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const bool seated = w.inDriverSeat || w.inPassengerSeat;
    if (c.a0 == 0) {
        // The bonnet must be fitted. A player on foot or in the jeep may use it, but not one
        // seated in another vehicle.
        if (!w.jeepPresent || !w.hasJeepComponent(7) || (seated && w.seatAssemblyId != 0)) {
            message = "That bonnet is unavailable.";
            return false;
        }
        const Vec3 hood = w.jeepPointToWorld(jeepComponentOffset(7));
        const double dx = hood.x - w.playerPosition.x;
        const double dy = hood.y - w.playerPosition.y;
        const double dz = hood.z - w.playerPosition.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 4.0) {
            message = "Move closer to the bonnet.";
            return false;
        }
        return w.toggleJeepHood();
    }
    const Part* part = findPartInReach(w, c.a0, 4.0f, message);
    if (part == nullptr) {
        return false;
    }
    if (seated && w.seatAssemblyId != vehicleOfPart(*part)) {
        message = "Operate parts on the vehicle you occupy.";
        return false;
    }
    if (reservationHoldsPart(s, c.a0) || reservationHoldsAssembly(s, part->assemblyId)) {
        message = "Finish moving this build before operating its door.";
        return false;
    }
    // Keeps the World with the door in its old position, for comparison with the changed one
    // below.
    World before = w;
    if (!w.toggleOpenablePart(c.a0)) {
        message = "This part is not an operable door or tailgate.";
        return false;
    }
    // Takes the actor's roster entry and updates it from the World, so it holds the actor's
    // present state. It is needed to put the World back after the loop.
    const PlayerState self = [&] {
        PlayerState p = s.roster.at(actor);
        p.captureFrom(w);
        return p;
    }();
    for (const int32_t id : joinedCharacterIds(s)) {
        const auto other = s.roster.find(id);
        if (other == s.roster.end()) {
            continue;
        }
        const PlayerState& state = id == actor ? self : other->second;
        // The blocking test works on the World's acting player, so each joined player is written
        // into both copies in turn before being tested.
        state.applyTo(before);
        state.applyTo(w);
        // Only a newly blocked player stops the door. Someone already stuck before the change does
        // not, so a door can still be opened to free them.
        if (!before.isBodyBlocked(w.playerPosition) && w.isBodyBlocked(w.playerPosition)) {
            self.applyTo(w);
            message = "Someone is in the doorway.";
            return false;
        }
    }
    // Without this the World would go on with the last tested player's state as that of the actor.
    self.applyTo(w);
    return true;
}

// Marks who is attacking for the length of the call and clears the mark on success and failure
// alike.
bool attack(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const uint64_t first = w.nextCombatEffectId;
    w.combatAttackerId = actor;
    const bool ok = w.attackWithWeapon(message, c.flag);
    w.combatAttackerId = 0;
    for (CombatEffect& effect : w.combatEffects) {
        // Effect ids rise, so those from first onward came from this attack. If first is 41,
        // effects 41 and 42 get the actor as owner and 40 keeps its own.
        if (effect.id >= first) {
            effect.ownerId = actor;
        }
    }
    return ok;
}

// Pours for one small step of time or amount at most 0.1. Reach and reservation are tested for the
// target here; the source is passed on to handlePourRequest.
bool pour(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    // The limit lies slightly above 0.1 so that a step of 0.1 is not lost to float rounding. Zero,
    // negative and non-finite values fail.
    const bool stepOk = std::isfinite(c.float0) && c.float0 > 0.0f && c.float0 <= 0.10001f;
    // A target is named in exactly one way: by world id with a6 of 4, or by part id in a1 with a6
    // of 2. Mixed forms are refused.
    const bool target4 = c.a6 == 4 && c.worldId != 0 && c.a1 == 0;
    const bool target2 = c.a6 == 2 && c.worldId == 0;
    if ((c.a5 != 0 && c.a5 != 1) || !(target4 || target2) || c.a7 != 0 || c.a8 != 0 || !stepOk) {
        message = "Invalid physical pour request.";
        return false;
    }
    LiquidEndpoint target{c.a6, target4 ? 0 : c.a1, 0, c.worldId};
    ItemRecord item;
    Part proxy;
    int32_t id = 0;
    if (!w.resolveVesselObject(target, item, proxy, id)) {
        message = "A liquid container is no longer available.";
        return false;
    }
    if (!withinReach(w, w.partWorldPosition(proxy), 5.0f)) {
        message = "Move closer to the vessel.";
        return false;
    }
    int32_t holderPart = 0;
    int32_t holderAssembly = 0;
    vesselHolder(w, proxy, c.worldId, holderPart, holderAssembly);
    if (reservationHoldsPart(s, holderPart) || reservationHoldsAssembly(s, holderAssembly)) {
        message = "Finish moving that vessel before pouring.";
        return false;
    }
    return w.handlePourRequest(c.placement, c.float0, LiquidEndpoint{c.a5, c.a0, 0, 0}, target, message);
}

// Joins a type 1 port on part a0 to a type 0 port on part a1. Either end may have been selected
// first, and the command must name the selected one.
bool connectFuelLine(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    if (!carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
        return false;
    }
    const FuelConnectionSelection& sel = p.fuelSelection;
    const bool named = (sel.portType == 1 && sel.portPart == c.a0) || (sel.portType == 0 && sel.portPart == c.a1);
    if (!selectionLive(s, p) || !named) {
        message = "Select a fuel connection point first.";
        return false;
    }
    const uint64_t selected = typedPort(sel.portType, sel.portPart);
    // The end selected earlier may be up to 14 away, while the end being connected now must be
    // within 8. This lets the player walk along the route.
    if (!fuelPointInReach(s, selected, false, 14.0f, message)) {
        return false;
    }
    // The supports were placed for the vehicle the port was on when selected, so they are useless
    // once the port belongs to another build.
    if (w.fluidPortPosition(selected).vehicle != sel.portVehicle) {
        message = "The selected fuel connection moved to another build. Select it again.";
        return false;
    }
    const uint64_t other = sel.portType == 1 ? typedPort(0, c.a1) : typedPort(1, c.a0);
    if (!fuelPointInReach(s, other, true, 8.0f, message)) {
        return false;
    }
    std::vector<HosePoint> route = sel.routePoints;
    // Supports are stored in order from the selected end, but the line is passed on from the type
    // 1 end. Starting at type 0, supports A, B, C must become C, B, A. Reversing a copy leaves the
    // selection intact if the connection fails.
    if (sel.portType == 0) {
        std::reverse(route.begin(), route.end());
    }
    if (!w.connectFuelLine(c.a0, c.a1, message, route)) {
        return false;
    }
    // Cleared only on success, so a refused attempt keeps the route for another try.
    p.fuelSelection = FuelConnectionSelection{};
    return true;
}

bool disconnectAtPort(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    if (c.a4 > 3 || !carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
        return false;
    }
    // For an a4 below 2 the flag alone decides between types 1 and 0. Values 2 and 3 are the type
    // itself and ignore the flag.
    const int32_t type = c.a4 < 2 ? (c.flag ? 1 : 0) : c.a4;
    if (!fuelPointInReach(s, typedPort(type, c.a0), true, 8.0f, message)) {
        return false;
    }
    const bool ok = type >= 2 ? w.disconnectFillHose(c.a0, type == 3, message)
                              : w.disconnectFuelLine(c.a0, c.flag, message);
    if (ok) {
        // Drops the selection whichever port it names, since its route may have been planned
        // around the old connection.
        p.fuelSelection = FuelConnectionSelection{};
    }
    return ok;
}

bool selectFuelPoint(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    // Cancelling comes before the tool check, so a player who no longer carries the tool can still
    // clear a selection.
    if (c.a0 == -1) {
        p.fuelSelection = FuelConnectionSelection{};
        return true;
    }
    if (c.a4 > 3 || !carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
        return false;
    }
    const int32_t type = c.a4 < 2 ? (c.flag ? 1 : 0) : c.a4;
    const uint64_t port = typedPort(type, c.a0);
    if (!fuelPointInReach(s, port, true, 8.0f, message)) {
        return false;
    }
    // Starts from a fresh record, so supports placed for an earlier selection do not carry over.
    FuelConnectionSelection sel;
    sel.portPart = c.a0;
    // Remembered so that the connect handlers can notice when the port has moved to another build.
    sel.portVehicle = w.fluidPortPosition(port).vehicle;
    sel.tankOutlet = type == 1;
    sel.expiry = s.uptime + selectionSeconds;
    sel.portType = type;
    p.fuelSelection = sel;
    return true;
}

bool drink(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    const int32_t kind = c.a5;
    // Each kind of vessel may fill in only the fields it uses: a world item its world id, a
    // storage entry a0 and a1, the others a0 alone.
    const bool shape = kind == endpointWorldItem
                           ? (c.worldId != 0 && c.a0 == 0 && c.a1 == 0)
                           : (kind >= endpointHotbarSlot && c.worldId == 0 && (kind == endpointStorageEntry
                               || c.a1 == 0));
    if (kind > endpointWorldItem || !shape) {
        message = "Invalid drinking request.";
        return false;
    }
    if (kind == endpointStorageEntry) {
        return storageInReach(s, c.a1, message) != nullptr
               && w.drinkFrom(message, LiquidEndpoint{endpointStorageEntry, c.a0, c.a1, 0});
    }
    // Hotbar and pack entries are carried by the player, so there is no outside holder whose
    // reservation could matter.
    if (kind == endpointHotbarSlot || kind == endpointPackEntry) {
        return w.drinkFrom(message, LiquidEndpoint{kind, c.a0, 0, 0});
    }
    const LiquidEndpoint vessel{kind, kind == endpointPlacedPart ? c.a0 : 0, 0, c.worldId};
    ItemRecord item;
    Part proxy;
    int32_t id = 0;
    if (!w.resolveVesselObject(vessel, item, proxy, id)) {
        message = "That vessel is no longer available.";
        return false;
    }
    int32_t holderPart = 0;
    int32_t holderAssembly = 0;
    vesselHolder(w, proxy, c.worldId, holderPart, holderAssembly);
    if (reservationHoldsPart(s, holderPart) || reservationHoldsAssembly(s, holderAssembly)) {
        message = "Finish moving that vessel before drinking.";
        return false;
    }
    return w.drinkFrom(message, vessel);
}

bool addHoseSupport(GameServer::Impl& s, int32_t actor, PlayerState& p, const ClientCommand& c,
                    std::string& message)
{
    World& w = s.world;
    if (!carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
        return false;
    }
    if (!selectionLive(s, p)) {
        message = "Select a fuel port before adding hose supports.";
        return false;
    }
    const Part* surface = findPartInReach(w, c.a0, 8.0f, message);
    if (surface == nullptr || !canEditPart(s, actor, c.a0, message)) {
        return false;
    }
    // Ties the route to the vehicle of the selected port. A loose part has assembly 0 like the
    // jeep, so the second condition tells them apart through onJeep.
    if (surface->assemblyId != p.fuelSelection.portVehicle || (surface->assemblyId == 0 && !surface->onJeep)) {
        message = "Choose a surface on the selected vehicle.";
        return false;
    }
    if (!withinReach(w, c.pointA, 8.0f)) {
        message = "Move closer to the hose support.";
        return false;
    }
    if (!w.isLineClear(c.a0, 8.0f, actingEye(w), c.pointA)) {
        message = "The hose support must be visible.";
        return false;
    }
    // Writes straight into the selection's route, so supports build up in the order they are
    // placed until a connect handler uses them.
    if (!w.addHoseSupport(p.fuelSelection.routePoints, c.a0, message, c.pointA)) {
        return false;
    }
    // With a selection made at uptime 100 the end is 145; a support added at 130 moves it to 175.
    p.fuelSelection.expiry = s.uptime + selectionSeconds;
    return true;
}

// Removes a hose when the given point lies on it. The flag chooses fill hoses, found by their
// filler part; without it fuel lines are found by their engine part.
bool cutHose(GameServer::Impl& s, int32_t actor, PlayerState& p, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    if (!carriesTool(w, kindValue(ItemKind::AssemblyTool), message) || !isUsablePoint(c.pointA) || !withinReach(w, c.pointA, 8.0f)) {
        return false;
    }
    std::vector<Vec3> path;
    int32_t tank = 0;
    int32_t other = 0;
    int32_t vehicle = -1;
    std::size_t index = 0;
    bool found = false;
    if (c.flag) {
        for (std::size_t i = 0; i < w.fillHoses.size() && !found; ++i) {
            if (w.fillHoses[i].fillerPart == c.a0) {
                found = true;
                index = i;
                tank = w.fillHoses[i].tankPart;
                other = c.a0;
                vehicle = w.fluidPortPosition(typedPort(3, c.a0)).vehicle;
                path = w.fillHosePath(w.fillHoses[i]);
            }
        }
    } else {
        for (std::size_t i = 0; i < w.fuelLines.size() && !found; ++i) {
            if (w.fuelLines[i].enginePart == c.a0) {
                found = true;
                index = i;
                tank = w.fuelLines[i].tankPart;
                other = c.a0;
                vehicle = w.fuelPortPosition(tank, true).vehicle;
                path = w.fuelLinePath(w.fuelLines[i]);
            }
        }
    }
    std::string ignored;
    // The found test comes first, so the placeholder vehicle of -1 is never passed on. A path of
    // fewer than two points has no segment to cut.
    if (!found || someoneSeatedIn(s, vehicle, 0) || isVehicleHeld(s, vehicle) ||
        !canEditPart(s, actor, tank, ignored) || (other != 0 && !canEditPart(s, actor, other, ignored)) ||
        !w.isLineClear(0, 8.0f, actingEye(w), c.pointA) || path.size() < 2) {
        message.clear();
        return false;
    }
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3& a = path[i];
        const Vec3& b = path[i + 1];
        const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
        const double length2 = d.x * d.x + d.y * d.y + d.z * d.z;
        double t = 0.0;
        // Two equal points give a length of zero. Leaving t at 0 avoids the division and measures
        // to the point itself.
        if (length2 > 0.0) {
            t = std::clamp(((c.pointA.x - a.x) * d.x + (c.pointA.y - a.y) * d.y + (c.pointA.z - a.z) * d.z) / length2,
                           0.0, 1.0);
        }
        // Measures to the nearest place on the segment. From (0,0,0) to (2,0,0) with the point
        // (0.5,0.05,0), t is 1/4 and the distance 0.05, which counts as a hit.
        if (distanceBetween(c.pointA, Vec3{a.x + t * d.x, a.y + t * d.y, a.z + t * d.z}) < 0.09f) {
            // The whole hose goes, whichever segment was hit. The index is still valid because
            // nothing has changed the lists since the search.
            if (c.flag) {
                w.fillHoses.erase(w.fillHoses.begin() + static_cast<std::ptrdiff_t>(index));
            } else {
                w.fuelLines.erase(w.fuelLines.begin() + static_cast<std::ptrdiff_t>(index));
            }
            p.fuelSelection = FuelConnectionSelection{};
            return true;
        }
    }
    return false;
}

// Works like connectFuelLine for the other pair of ports: type 3 on the filler a0 and type 2 on
// the tank a1.
bool connectFillHose(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    if (!carriesTool(w, kindValue(ItemKind::AssemblyTool), message)) {
        return false;
    }
    const FuelConnectionSelection& sel = p.fuelSelection;
    const bool named = (sel.portType == 3 && sel.portPart == c.a0) || (sel.portType == 2 && sel.portPart == c.a1);
    if (!selectionLive(s, p) || !named) {
        message = "Select a filler or tank fill port first.";
        return false;
    }
    const uint64_t selected = typedPort(sel.portType, sel.portPart);
    if (!fuelPointInReach(s, selected, false, 14.0f, message)) {
        return false;
    }
    if (w.fluidPortPosition(selected).vehicle != sel.portVehicle) {
        message.clear();
        return false;
    }
    const uint64_t other = sel.portType == 3 ? typedPort(2, c.a1) : typedPort(3, c.a0);
    if (!fuelPointInReach(s, other, true, 8.0f, message)) {
        return false;
    }
    std::vector<HosePoint> route = sel.routePoints;
    // The route is passed on from the filler end, so it is turned round when the player started at
    // the tank.
    if (sel.portType == 2) {
        std::reverse(route.begin(), route.end());
    }
    if (!w.connectFillHose(c.a0, c.a1, message, route)) {
        return false;
    }
    p.fuelSelection = FuelConnectionSelection{};
    return true;
}

bool fillerTransfer(GameServer::Impl& s, const ClientCommand& c, std::string& message)
{
    World& w = s.world;
    if ((c.a5 != 0 && c.a5 != 1) || !std::isfinite(c.float0) || !(c.float0 > 0.0f) || c.float0 > 0.10001f ||
        c.worldId != 0 || c.a7 != 0 || c.a8 != 0) {
        message = "Invalid filler flow request.";
        return false;
    }
    const Part* filler = w.findPart(c.a1);
    // A result of 0 means no tank is connected. The filler is checked for null first, because the
    // lookup may have failed.
    const int32_t tank = filler != nullptr ? w.fillHoseTarget(c.a1) : 0;
    if (filler == nullptr || filler->kind != kindValue(PartKind::RemoteFuelFiller) || tank == 0) {
        message = "Connect the filler to a tank fill opening first.";
        return false;
    }
    // Both ends of the hose are checked, since a hold on the tank would disturb the flow as much
    // as one on the filler.
    if (reservationHoldsPart(s, c.a1) || reservationHoldsPart(s, tank) ||
        reservationHoldsAssembly(s, filler->assemblyId)) {
        message = "Finish moving the connected tank before transferring fluid.";
        return false;
    }
    return w.handleFillerTransfer(c.a1, c.flag ? 1 : 0, message, nullptr, c.float0,
                                  LiquidEndpoint{c.a5, c.a0, 0, 0});
}

}  // namespace korvale::net::procedures
