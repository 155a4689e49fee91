#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "net/server/game_server.h"
#include "sim/construction/carried_items.h"
#include "world/world.h"

namespace korvale::net {

// A player's exclusive hold on a grabbed build. The grab copy lets the server put the
// build back exactly as it was whatever happened to it meanwhile.
struct BuildReservation {
    int32_t owner = 0;        // holder's character id, equal to the map key
    int32_t grabbedPart = 0;  // part the build was grabbed by; move commands repeat it
    int32_t assembly = 0;     // held build; never 0 in a stored reservation
    float secondsLeft = 120.0f;  // expires at 0 or below
    World grabCopy;           // the whole World just before the grab
    std::set<int32_t> partIds;     // of the build right after the grab
    std::set<int32_t> storageIds;
    std::set<int32_t> radioIds;
};

// Seconds a reservation lasts without input or commands of its holder.
constexpr float reservationSeconds = 120.0f;

// The checks below read the server's World with the acting player swapped in. Each one
// that fails writes its sentence into message, replacing what was there; those marked
// "no sentence" leave the wording to the caller. Distances are three-dimensional, in
// single precision from double differences; a distance equal to the limit passes.

// The distance the checks measure: single precision from double differences.
float distanceBetween(const Vec3& a, const Vec3& b);
// Finite in single precision and of magnitude below 10,000,000 on every axis.
bool isUsablePoint(const Vec3& point);
// The acting player's eye: the feet raised by the eye height of the current posture.
Vec3 actingEye(const World& world);
// No sentence.
bool withinReach(const World& world, const Vec3& point, float distance);
// The part when it exists and its world centre is within distance of the feet, else null
// with "Move closer to that part.".
const Part* findPartInReach(const World& world, int32_t partId, float distance, std::string& message);
// Nobody seated in its vehicle (the actor included) and no other character's
// reservation on the part or its assembly.
bool canEditPart(const GameServer::Impl& s, int32_t actor, int32_t partId, std::string& message);
// The storage when no reservation holds it, its box centre is within 6 m and, for a bus
// skirt compartment, its door is open; else null with a sentence.
const Storage* storageInReach(const GameServer::Impl& s, int32_t storageId, std::string& message);
// Some joined character other than excluded (0 excludes nobody) sits in the vehicle
// (0 = the built-in jeep).
bool someoneSeatedIn(const GameServer::Impl& s, int32_t vehicle, int32_t excluded);
bool checkJeepNotHeld(const GameServer::Impl& s, std::string& message);
bool checkBedNotHeld(const GameServer::Impl& s, int32_t bedPart, std::string& message);
bool isVehicleHeld(const GameServer::Impl& s, int32_t vehicle);
bool holdsReservation(const GameServer::Impl& s, int32_t characterId);
// A reservation holds the part id, or the assembly when it is 1 or more.
bool reservationHoldsPart(const GameServer::Impl& s, int32_t partId, int32_t exceptOwner = 0);
bool reservationHoldsAssembly(const GameServer::Impl& s, int32_t assemblyId, int32_t exceptOwner = 0);
bool carriesTool(const World& world, int32_t itemKind, std::string& message);
// The held item in slot 0..6 with a count above 0, else null with a sentence.
const ItemRecord* selectedHeldItem(const World& world, int32_t slot, std::string& message);
void consumeSelectedHeldItem(World& world, int32_t slot);
// port: type times 2^32 plus the part id.
bool fuelPointInReach(const GameServer::Impl& s, uint64_t port, bool visible, float distance,
                      std::string& message);

// Puts back in the World exactly the parts, storages, radios, links, lines and hoses the
// reservation noted at the grab, as the grab copy has them; the rest stays as it is.
void restoreGrabPlacement(World& world, const BuildReservation& reservation);

// Joined characters in ascending id: connections with a character that have not failed.
std::set<int32_t> joinedCharacterIds(const GameServer::Impl& s);

}  // namespace korvale::net

namespace korvale::net {
struct PlayerState;
// The lamp the player carries lit, as a single item, for other players' light; the
// empty item record when the player carries none lit.
ItemRecord carriedLampOf(const PlayerState& player);
}  // namespace korvale::net
