/*
 * Decides whether a player's command may act on a part, chest, vehicle, bed or fuel point, before
 * anything in the world changes. Three kinds of test are combined: distance from the acting player
 * in the World, exclusive holds in the server's reservations, and seats of joined characters. The
 * larger checks run these in turn and stop at the first failure, so the order decides which
 * sentence the player sees. A check that passes leaves message as it was, so only the return value
 * tells success.
 */
#include "net/server/command_checks.h"

#include <cmath>

#include "net/server/game_server_impl.h"
#include "sim/collision/posture_tables.h"
#include "world/item_kind.h"

// The checks are read-only except consumeSelectedHeldItem and giveItemToActingPlayer.
// Seat occupancy comes from the roster records of the joined characters, never from
// the World, because the World only carries the acting player's seat.

namespace korvale::net {

namespace {

bool withinOf(const Vec3& from, const Vec3& point, float distance)
{
    // The point is tested first because it may be unusable; a NaN distance would also compare
    // false and fail.
    return isUsablePoint(point) && distanceBetween(point, from) <= distance;
}

bool sitsIn(const PlayerState& p, int32_t vehicle)
{
    // Vehicle 0 is the jeep, so seatVehicle alone cannot show that someone is seated; one of the
    // two flags must be set as well.
    return (p.driver || p.passenger) && p.seatVehicle == vehicle;
}

}  // namespace

float distanceBetween(const Vec3& a, const Vec3& b)
{
    // Subtracting before narrowing keeps short distances exact far from the origin. For x
    // 9000000.75 and 9000000.25 this gives 0.5, while narrowing first would give 9000001 - 9000000
    // = 1.
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    const float dz = static_cast<float>(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::set<int32_t> joinedCharacterIds(const GameServer::Impl& s)
{
    std::set<int32_t> ids;
    for (const ServerConnection& c : s.connections) {
        // Id 0 marks a connection without a character, so the set never contains 0 and callers can
        // pass 0 to exclude nobody.
        if (c.characterId != 0 && !c.connection.failed()) {
            ids.insert(c.characterId);
        }
    }
    return ids;
}

bool isUsablePoint(const Vec3& point)
{
    for (const double v : {point.x, point.y, point.z}) {
        // The limit applies to the narrowed value: 9999999.9 rounds to 10000000 as a float and is
        // refused.
        const float f = static_cast<float>(v);
        if (!std::isfinite(f) || std::fabs(f) >= 1e7f) {
            return false;
        }
    }
    return true;
}

Vec3 actingEye(const World& world)
{
    Vec3 eye = world.playerPosition;
    eye.y += eyeHeightForPosture(static_cast<uint32_t>(world.character.posture));
    return eye;
}

bool withinReach(const World& world, const Vec3& point, float distance)
{
    return withinOf(world.playerPosition, point, distance);
}

const Part* findPartInReach(const World& world, int32_t partId, float distance, std::string& message)
{
    const Part* part = world.findPart(partId);
    // A missing part and one too far away give the same sentence. The null test must come first,
    // since the position is taken from the part.
    if (part == nullptr || !withinReach(world, world.partWorldPosition(*part), distance)) {
        message = "Move closer to that part.";
        return nullptr;
    }
    return part;
}

bool reservationHoldsPart(const GameServer::Impl& s, int32_t partId, int32_t exceptOwner)
{
    for (const auto& [owner, r] : s.reservations) {
        if (owner != exceptOwner && r.partIds.count(partId) != 0) {
            return true;
        }
    }
    return false;
}

bool reservationHoldsAssembly(const GameServer::Impl& s, int32_t assemblyId, int32_t exceptOwner)
{
    if (assemblyId < 1) {
        return false;
    }
    for (const auto& [owner, r] : s.reservations) {
        if (owner != exceptOwner && r.assembly == assemblyId) {
            return true;
        }
    }
    return false;
}

bool canEditPart(const GameServer::Impl& s, int32_t actor, int32_t partId, std::string& message)
{
    const Part* part = s.world.findPart(partId);
    if (part == nullptr) {
        message = "That part no longer exists.";
        return false;
    }
    // A loose part has assembly 0, the same number that means the jeep in seat checks. Without
    // this flag, a driver in the jeep would block edits to every loose part.
    const bool onVehicle = part->onJeep || part->assemblyId != 0;
    if (onVehicle && someoneSeatedIn(s, part->onJeep ? 0 : part->assemblyId, 0)) {
        message = "Someone is seated in that vehicle.";
        return false;
    }
    // Actor 3 skips reservations owned by 3, so a holder can edit its own build. Actor 0 becomes
    // -1.
    const int32_t except = actor == 0 ? -1 : actor;
    if (reservationHoldsPart(s, partId, except) || reservationHoldsAssembly(s, part->assemblyId, except)) {
        message = "Another player is editing that build.";
        return false;
    }
    return true;
}

const Storage* storageInReach(const GameServer::Impl& s, int32_t storageId, std::string& message)
{
    const Storage* storage = s.world.findStorage(storageId);
    if (storage == nullptr) {
        message = "Move closer to that chest.";
        return nullptr;
    }
    for (const auto& [owner, r] : s.reservations) {
        // No owner is exempt here, so the acting player's own hold refuses the chest too. The
        // assembly is compared only from 1 up, where it names a real build.
        if (r.storageIds.count(storageId) != 0 || (storage->assemblyId >= 1 && r.assembly == storage->assemblyId)) {
            message = "Another player is editing this storage build.";
            return nullptr;
        }
    }
    const Vec3 middle{(storage->minCorner.x + storage->maxCorner.x) * 0.5,
                      (storage->minCorner.y + storage->maxCorner.y) * 0.5,
                      (storage->minCorner.z + storage->maxCorner.z) * 0.5};
    // The box corners are in the coordinates of the jeep or assembly, so their midpoint must be
    // converted before it is measured against the player's feet.
    const Vec3 centre = s.world.assemblyPointToWorld(storage->onJeep, storage->assemblyId, middle);
    if (!withinReach(s.world, centre, 6.0f)) {
        message = "Move closer to that chest.";
        return nullptr;
    }
    if (s.world.storagePartOf(*storage) && !s.world.isCompartmentOpen(storage->parentPartId)) {
        message = "Open the compartment door first.";
        return nullptr;
    }
    return storage;
}

bool someoneSeatedIn(const GameServer::Impl& s, int32_t vehicle, int32_t excluded)
{
    for (const int32_t id : joinedCharacterIds(s)) {
        const auto found = s.roster.find(id);
        // A joined character without a roster record counts as not seated.
        if (id != excluded && found != s.roster.end() && sitsIn(found->second, vehicle)) {
            return true;
        }
    }
    return false;
}

bool checkJeepNotHeld(const GameServer::Impl& s, std::string& message)
{
    for (const auto& [owner, r] : s.reservations) {
        // The grab copy holds the whole World, so partIds picks out the held parts. It predates
        // the grab, so onJeep still shows where a part came from, even if the grab took it off the
        // jeep.
        for (const Part& part : r.grabCopy.parts) {
            if (part.onJeep && r.partIds.count(part.id) != 0) {
                message = "Someone is editing the jeep.";
                return false;
            }
        }
    }
    return true;
}

bool checkBedNotHeld(const GameServer::Impl& s, int32_t bedPart, std::string& message)
{
    // With the default exceptOwner of 0, the player's own hold on the bed blocks its use as well.
    if (reservationHoldsPart(s, bedPart)) {
        message = "Finish moving that bed before using it.";
        return false;
    }
    return true;
}

bool isVehicleHeld(const GameServer::Impl& s, int32_t vehicle)
{
    for (const auto& [owner, r] : s.reservations) {
        // Vehicle 0 skips this shortcut, as the jeep has no assembly number; it is found only
        // through the onJeep flags below.
        if (vehicle > 0 && r.assembly == vehicle) {
            return true;
        }
        for (const Part& part : r.grabCopy.parts) {
            if (r.partIds.count(part.id) == 0) {
                continue;
            }
            // Catches a build taken off a vehicle: if its parts were in assembly 4 before the grab
            // and are held as assembly 9, vehicle 4 still counts as held.
            if (vehicle == 0 ? part.onJeep : (!part.onJeep && part.assemblyId == vehicle)) {
                return true;
            }
        }
    }
    return false;
}

bool holdsReservation(const GameServer::Impl& s, int32_t characterId)
{
    return s.reservations.count(characterId) != 0;
}

bool carriesTool(const World& world, int32_t itemKind, std::string& message)
{
    if (world.countCarried(itemKind) > 0) {
        return true;
    }
    message = "Carry the required tool first.";
    return false;
}

const ItemRecord* selectedHeldItem(const World& world, int32_t slot, std::string& message)
{
    // The range must be tested before the count, because slot indexes the hotbar directly.
    if (slot < 0 || slot >= static_cast<int32_t>(hotbarSlotCount) || world.hotbar[slot].count <= 0) {
        message = "Select an occupied held slot.";
        return nullptr;
    }
    // Points into the hotbar itself, so consuming from this slot changes the record the caller is
    // holding.
    return &world.hotbar[slot];
}

void consumeSelectedHeldItem(World& world, int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(hotbarSlotCount)) {
        return;
    }
    ItemRecord& item = world.hotbar[slot];
    if (item.count <= 1) {
        // The last item clears the whole record, leaving nothing of the old item in an empty slot;
        // a count of 3 just drops to 2.
        item = ItemRecord{};
    } else {
        --item.count;
    }
}

bool fuelPointInReach(const GameServer::Impl& s, uint64_t port, bool visible, float distance,
                      std::string& message)
{
    const World& world = s.world;
    const FluidPort found = world.fluidPortPosition(port);
    if (!found.valid) {
        message = "That fuel connection point is no longer available.";
        return false;
    }
    // A negative vehicle means the port is on none. This must be settled before the seat and hold
    // checks, which take a vehicle number.
    if (found.vehicle < 0) {
        message = "Attach the tank and engine to the same vehicle first.";
        return false;
    }
    if (someoneSeatedIn(s, found.vehicle, 0)) {
        message = "Everyone must leave the vehicle before changing fuel lines.";
        return false;
    }
    // The low 32 bits are the part id: type 2 on part 17 is port 8589934609, and the mask gives
    // back 17.
    const int32_t partId = static_cast<int32_t>(port & 0xFFFFFFFFu);
    if (isVehicleHeld(s, found.vehicle) || reservationHoldsPart(s, partId)) {
        message = "Finish moving this build before changing fuel lines.";
        return false;
    }
    // Reach is measured from the eye, not the feet as for parts and chests, so posture affects it.
    // The line test starts from the same point.
    const Vec3 eye = actingEye(world);
    if (!withinOf(eye, found.position, distance)) {
        message = "Move closer to the fuel connection point.";
        return false;
    }
    if (visible && !world.isLineClear(partId, distance, eye, found.position)) {
        message = "The fuel connection point must be visible.";
        return false;
    }
    return true;
}

}  // namespace korvale::net
