// A seat is usable while World::seatPose calls it valid; taking, keeping, leaving,
// validating and counting riders all go through that one check, so a seat that is
// broken, removed or moved to another vehicle stops being a seat everywhere at once.
//
// takeSeat checks in a fixed order (already seated, choice of place, usable seat,
// reach, occupied, driver rules) and changes the World only after every check passed.
// leaveSeat searches for a place to stand in a trial copy of the World in which the
// player is already standing, first on the seat's own vehicle within 2 m, then on
// anything within 5 m; the player stays seated when neither pass finds a place.

#include "sim/vehicles/seats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "sim/collision/posture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/seat.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// These two index the jeep's component arrays. They are not the slot of a seat reference, which is
// 0 for both of the jeep's own seats.
constexpr uint32_t jeepDriverSeatSlot = 5;
constexpr uint32_t jeepPassengerSeatSlot = 6;
constexpr int32_t jeepDriverSeatPart = 0;
constexpr int32_t jeepPassengerSeatPart = -1;

// The driver seat's default height; a taller driver seat is a pedestal and raises its
// anchor by half the difference.
constexpr double standardSeatHeight = 0.810356319;
// Metres on each extent: a width of 0.4605 still matches 0.46, a width of 0.462 does not.
constexpr double lowSeatTolerance = 0.001;

// Where a leaving player may stand: seat position lifted by this much, then moved these
// distances (metres) to each side, forward and back.
constexpr double standingLift = 0.25;
// Ascending, because the search stops at the first spot that fits and a near spot should win over
// a far one.
constexpr std::array<double, 4> ownVehicleSteps{0.75, 1.0, 1.3, 2.0};
// Starts again from the short distances: the first pass also turned down near spots that belonged
// to the ground or to another vehicle, and those are acceptable now.
constexpr std::array<double, 7> anySurfaceSteps{0.75, 1.0, 1.3, 2.0, 3.0, 4.0, 5.0};
constexpr float standingSearchDepth = 4.0f;
constexpr float wallClearance = 0.28f;

constexpr double riderLift = 0.15;  // metres above the seat position
// An occupancy entered with 0 kg counts as 1 kg and one with 500 kg as 300 kg, so one bad entry
// cannot distort a vehicle's mass much.
constexpr float minRiderMass = 1.0f;
constexpr float maxRiderMass = 300.0f;

// Derived from seatSlotCount, so a kind given places there is accepted by seatPose and takeSeat
// without a second list to maintain.
bool isSeatKind(int32_t kind)
{
    return seatSlotCount(kind) > 0;
}

bool isFrontSeatKind(int32_t kind)
{
    return kind == kindValue(PartKind::DriverSeat) || kind == kindValue(PartKind::PassengerSeat);
}

// The stored height must exceed 1.0 m, so a driver seat between the standard height and 1.0 m
// keeps the ordinary offsets.
bool isTallDriverPedestal(const Part& part)
{
    return part.kind == kindValue(PartKind::DriverSeat) && part.size.y > 1.0;
}

// Looks only at the list of other players; isSeatTaken adds the acting player's own seat.
bool takenByOtherPlayer(const World& world, int32_t assemblyId, int32_t partId, int32_t slot)
{
    return std::any_of(world.seatOccupants.begin(), world.seatOccupants.end(), [&](const SeatOccupancy& other) {
        return other.assemblyId == assemblyId && other.partId == partId && other.slot == slot;
    });
}

float distanceTo(const Vec3& from, const Vec3& to)
{
    return static_cast<float>(length(to - from));
}

// The acting player's seat and platform link cleared; position and posture untouched.
void unseat(World& world)
{
    world.inDriverSeat = false;
    world.inPassengerSeat = false;
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
    world.seatSlot = 0;
    // -1 means no platform. 0 would not do as the cleared value, because it names the jeep.
    world.platformOwner = -1;
    world.platformLocalPosition = Vec3{};
    world.platformYaw = 0.0f;
}

// The position and owner mean something only while found is true.
struct StandingSpot {
    bool found = false;
    Vec3 position;
    int32_t owner = -1;  // the vehicle stood on; -1 the ground or something of no vehicle
};

// The first candidate around the seat where the standing player fits on a surface
// (only one of ownerWanted when that is not -1), clear of structure walls.
template <std::size_t N>
StandingSpot searchStandingSpot(const World& world, const World& trial, const SeatPose& pose,
                                const std::array<double, N>& steps, int32_t ownerWanted)
{
    const Vec3& f = pose.forward;
    // Level and at right angles to the seat's heading: forward (0, 0, -1) gives side (1, 0, 0).
    // The side steps stay level on a pitched vehicle, while the forward and back steps follow the
    // slope of the seat.
    const Vec3 side{-f.z, 0.0, f.x};
    const Vec3 base = pose.seatPosition + Vec3{0.0, standingLift, 0.0};
    for (const double e : steps) {
        // Both sides come before front and back at each distance. For forward (0, 0, -1) and a
        // step of 0.75 the offsets from the seat are x +0.75, x -0.75, z -0.75 and z +0.75, each
        // lifted by 0.25.
        const std::array<Vec3, 4> candidates{base + side * e, base - side * e, base + f * e, base - f * e};
        for (const Vec3& candidate : candidates) {
            Vec3 surface;
            int32_t owner = -1;
            // Asked of the trial world, where the player is already unseated and standing; the
            // real world still holds a sitting player.
            if (!trial.findStandingSurface(surface, &owner, standingSearchDepth, candidate)) {
                continue;
            }
            if (ownerWanted != -1 && owner != ownerWanted) {
                continue;
            }
            // Tests the surface point and not the candidate above it, because the surface is where
            // the player's feet will be put.
            if (trial.isBodyBlocked(surface) || world.touchesStructureWalls(surface.x, surface.z, wallClearance)) {
                continue;
            }
            return StandingSpot{true, surface, owner};
        }
    }
    return StandingSpot{};
}

}  // namespace

int32_t seatSlotCount(int32_t partKind)
{
    if (isFrontSeatKind(partKind) || partKind == kindValue(PartKind::DiningChair)) {
        return 1;
    }
    return partKind == kindValue(PartKind::BusBench) ? 2 : 0;
}

bool isLowSeatPart(const Part& part)
{
    return isFrontSeatKind(part.kind) && std::fabs(part.size.x - 0.46) <= lowSeatTolerance
        && std::fabs(part.size.y - 0.58) <= lowSeatTolerance && std::fabs(part.size.z - 0.59) <= lowSeatTolerance;
}

Vec3 benchSlotOffset(const Part& part, int32_t slot)
{
    if (part.kind != kindValue(PartKind::BusBench)) {
        return Vec3{};
    }
    // A quarter of the width to each side puts each rider in the middle of one half: a bench 2 m
    // wide seats them at x -0.5 and +0.5.
    const double width = partSize(part).x;
    return Vec3{(slot == 0 ? -0.25 : 0.25) * width, 0.0, 0.0};
}

Vec3 seatAnchorOffset(const Part& part)
{
    if (isLowSeatPart(part)) {
        return Vec3{0.0, 0.649, 0.018};
    }
    if (isTallDriverPedestal(part)) {
        // Offsets start at the part's centre, so extra height lifts the top by only half of
        // itself. A pedestal 1.2 m high gets 0.6 + (1.2 - 0.810) / 2, about 0.795 m.
        return Vec3{0.0, 0.6 + (partSize(part).y - standardSeatHeight) / 2.0, -0.13};
    }
    if (part.kind == kindValue(PartKind::DiningChair) || part.kind == kindValue(PartKind::BusBench)) {
        return Vec3{0.0, 0.78, -0.13};
    }
    return Vec3{0.0, 0.6, -0.13};
}

Vec3 seatControlsOffset(const Part& part)
{
    if (isLowSeatPart(part)) {
        return Vec3{0.0, -0.07, 0.04};
    }
    if (isTallDriverPedestal(part)) {
        // Uses the same raise as seatAnchorOffset, so the hands keep their distance below the
        // anchor on a pedestal of whatever height. Change the two together.
        return Vec3{0.0, (partSize(part).y - standardSeatHeight) / 2.0 - 0.06, -0.061};
    }
    if (part.kind == kindValue(PartKind::DiningChair) || part.kind == kindValue(PartKind::BusBench)) {
        // Higher than the ordinary seat by 0.18 m, the same difference as between the anchors 0.78
        // and 0.6.
        return Vec3{0.0, 0.12, -0.061};
    }
    return Vec3{0.0, -0.06, -0.061};
}

bool World::isPlayerSeated() const
{
    return inDriverSeat || inPassengerSeat;
}

// Each refusal returns the pose with its reference filled in and valid still false; positions and
// axes are then just defaults, so callers must test valid before using them.
SeatPose World::seatPose(int32_t assemblyId, int32_t partId, int32_t slot) const
{
    SeatPose pose;
    pose.assemblyId = assemblyId;
    pose.partId = partId;
    pose.slot = slot;
    if (assemblyId < 0) {
        return pose;
    }
    // Part ids below 1 name the jeep's own seats and mean nothing on a build.
    if (assemblyId > 0 && (assemblyById(assemblyId) == nullptr || partId < 1)) {
        return pose;
    }
    if (assemblyId == 0) {
        if (!jeepPresent) {
            return pose;
        }
        // The jeep's own seats have no Part behind them and are posed from its components. Ids
        // from 1 up are seat parts mounted on the jeep and go on to the part lookup below.
        if (partId < 1) {
            if (slot != 0 || (partId != jeepDriverSeatPart && partId != jeepPassengerSeatPart)) {
                return pose;
            }
            const uint32_t component = partId == jeepDriverSeatPart ? jeepDriverSeatSlot : jeepPassengerSeatSlot;
            // The negated comparison also refuses a condition that is not a number.
            if (!hasJeepComponent(component) || !(jeepComponentCondition[component] > 0.0f)) {
                return pose;
            }
            const Vec3 offset = jeepComponentOffset(component);
            pose.seatPosition = jeepPointToWorld(offset);
            // Repeats the ordinary offset of seatAnchorOffset, so a rider's eyes sit alike in the
            // jeep's own seats and in an ordinary seat part.
            pose.eyePoint = jeepPointToWorld(offset + Vec3{0.0, 0.6, -0.13});
            pose.forward = rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, Vec3{0.0, 0.0, -1.0});
            pose.up = rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, Vec3{0.0, 1.0, 0.0});
            pose.driver = partId == jeepDriverSeatPart;
            pose.valid = true;
            return pose;
        }
    }
    const Part* seat = findPart(partId);
    // The part must agree with the reference on both counts: onJeep exactly for vehicle 0, and the
    // same assemblyId. The slot limits refuse -1, and 1 on anything but a bench.
    if (seat == nullptr || !isSeatKind(seat->kind) || !(seat->condition > 0.0f) || seat->onJeep != (assemblyId == 0)
        || slot < 0 || seat->assemblyId != assemblyId || slot >= seatSlotCount(seat->kind)) {
        return pose;
    }
    pose.seatPosition = partWorldPosition(*seat) + partVectorToWorld(*seat, benchSlotOffset(*seat, slot));
    pose.eyePoint = seatAnchorPosition(partId, slot);
    pose.forward = partVectorToWorld(*seat, Vec3{0.0, 0.0, -1.0});
    pose.up = partVectorToWorld(*seat, Vec3{0.0, 1.0, 0.0});
    pose.driver = seat->kind == kindValue(PartKind::DriverSeat);
    pose.lowSeat = isLowSeatPart(*seat);
    pose.valid = true;
    return pose;
}

Vec3 World::seatAnchorPosition(int32_t partId, int32_t slot) const
{
    const Part* seat = findPart(partId);
    // With no such part there is nothing to anchor to, so the player's own position is returned
    // and the caller gets a usable point.
    if (seat == nullptr) {
        return playerPosition;
    }
    return partWorldPosition(*seat) + partVectorToWorld(*seat, benchSlotOffset(*seat, slot) + seatAnchorOffset(*seat));
}

bool World::takeSeat(int32_t assemblyId, int32_t partId, std::string& message, int32_t slot)
{
    message.clear();
    if (isPlayerSeated()) {
        message = "Leave your current seat first.";
        return false;
    }
    // Slot -1 asks for the nearest free place. An id without a part is still tried with one place,
    // since seatPose resolves the jeep's own seats without a part.
    if (slot == -1) {
        const Part* part = findPart(partId);
        const bool seatPart = part == nullptr || isSeatKind(part->kind);
        const int32_t places = part != nullptr && part->kind == kindValue(PartKind::BusBench) ? 2 : 1;
        float nearest = 1e30f;
        for (int32_t place = 0; seatPart && place < places; ++place) {
            const SeatPose candidate = seatPose(assemblyId, partId, place);
            if (!candidate.valid || takenByOtherPlayer(*this, assemblyId, partId, place)) {
                continue;
            }
            const float distance = distanceTo(playerPosition, candidate.seatPosition);
            // Strictly nearer, so a player equally far from both bench places gets place 0.
            if (distance < nearest) {
                nearest = distance;
                slot = place;
            }
        }
        // If place 0 is not valid either, slot stays -1, seatPose refuses it below and the player
        // is told to select an intact seat.
        if (slot == -1 && seatPose(assemblyId, partId, 0).valid) {
            message = "That seat is fully occupied.";
            return false;
        }
    }
    const SeatPose pose = seatPose(assemblyId, partId, slot);
    if (!pose.valid) {
        message = "Select an intact seat attached to a vehicle.";
        return false;
    }
    // Written so that a position that is not finite is out of reach too.
    if (!(distanceTo(playerPosition, pose.seatPosition) <= seatReach)) {
        message = "Move closer to that seat.";
        return false;
    }
    if (isSeatTaken(assemblyId, partId, slot)) {
        message = "That seat is already occupied.";
        return false;
    }
    if (pose.driver) {
        // A vehicle can carry several driver seats, so a free seat is not enough: nobody else may
        // be driving from another one.
        const bool someoneDriving =
            std::any_of(seatOccupants.begin(), seatOccupants.end(), [assemblyId](const SeatOccupancy& other) {
                return other.assemblyId == assemblyId && other.driver;
            });
        if (someoneDriving) {
            message = "Someone is already driving this vehicle.";
            return false;
        }
        // The lookup needs no null check, because a valid pose with a positive assemblyId proves
        // that the build exists.
        if (assemblyId > 0 && assemblyById(assemblyId)->hitched) {
            message = "Unhitch this build before driving it.";
            return false;
        }
        if (assemblyId > 0) {
            // Driving hands the build's motion to the vehicle physics.
            findAssembly(assemblyId)->simulated = true;
        }
    }

    // Must come before the new seat is written, since it clears the same fields; it also drops the
    // link to a vehicle the player was standing on.
    unseat(*this);
    inDriverSeat = pose.driver;
    inPassengerSeat = !pose.driver;
    seatAssemblyId = assemblyId;
    seatPartId = partId;
    seatSlot = slot;
    verticalSpeed = 0.0f;
    heightAboveGround = 0.0f;
    playerPosition = pose.seatPosition;
    // Yaw is relative to the seat while seated, so 0 looks straight ahead; leaveSeat adds the
    // seat's heading to get back to world yaw.
    playerYaw = 0.0f;
    playerPitch = 0.0f;
    character.posture = Posture::Sitting;
    character.groundSpeed = 0.0f;
    character.running = false;
    return true;
}

bool World::takeSeatByPart(int32_t partId, std::string& message, int32_t slot)
{
    message.clear();
    const Part* part = findPart(partId);
    if (part == nullptr) {
        message = "Seat no longer exists.";
        return false;
    }
    // A part with assemblyId 0 that is not on the jeep also maps to vehicle 0, and seatPose then
    // refuses it because onJeep disagrees.
    return takeSeat(part->onJeep ? 0 : part->assemblyId, partId, message, slot);
}

bool World::leaveSeat(std::string& message)
{
    message.clear();
    if (!isPlayerSeated()) {
        return true;
    }
    const SeatPose pose = seatPose(seatAssemblyId, seatPartId, seatSlot);
    // Without a usable seat there is no pose to search around, so the player stands up at the
    // current position and leaving succeeds.
    if (!pose.valid) {
        clearPlayerSeat();
        character.posture = Posture::Standing;
        return true;
    }

    World trial = *this;
    unseat(trial);
    trial.character.posture = Posture::Standing;
    StandingSpot spot = searchStandingSpot(*this, trial, pose, ownVehicleSteps, seatAssemblyId);
    if (!spot.found) {
        spot = searchStandingSpot(*this, trial, pose, anySurfaceSteps, -1);
    }
    if (!spot.found) {
        message = "No clear place to stand beside this seat. Move the vehicle to a clear area.";
        // Only the trial copy has been changed so far, so the player is still properly seated
        // after this failure.
        return false;
    }

    const Vec3& f = pose.forward;
    // Forward (0, 0, -1) gives heading 0 and (-1, 0, 0) gives pi/2. The remainder keeps the sum
    // within half a turn: 2.0 + 2.0 becomes about -2.283.
    const double heading = std::atan2(-f.x, -f.z);
    playerYaw = static_cast<float>(std::remainder(static_cast<double>(playerYaw) + heading, 2.0 * std::numbers::pi));
    playerPosition = spot.position;
    playerPitch = 0.0f;
    verticalSpeed = 0.0f;
    heightAboveGround = 0.0f;
    // Has to precede the platform fields below, which it would otherwise wipe.
    unseat(*this);
    character.posture = Posture::Standing;
    if (spot.owner >= 0) {
        // Standing on a vehicle: ride along with it from the spot found.
        platformOwner = spot.owner;
        platformLocalPosition = worldPointToAssembly(spot.owner == 0, spot.owner, spot.position);
        // No build found means the vehicle is the jeep, whose yaw is kept in World itself.
        const Assembly* build = assemblyById(spot.owner);
        platformYaw = build != nullptr ? build->yaw : jeepYaw;
    }
    return true;
}

bool World::leaveSeatThunk(World& world, std::string& message)
{
    return world.leaveSeat(message);
}

void World::updateSeatedPlayer()
{
    if (!isPlayerSeated()) {
        return;
    }
    const SeatPose pose = seatPose(seatAssemblyId, seatPartId, seatSlot);
    if (pose.valid) {
        // Read afresh from the seat, so the player follows a moving vehicle. Yaw and pitch are
        // left alone, which lets the rider look around.
        playerPosition = pose.seatPosition;
        verticalSpeed = 0.0f;
        heightAboveGround = 0.0f;
        character.posture = Posture::Sitting;
        character.groundSpeed = 0.0f;
        character.running = false;
    } else {
        // The seat was destroyed or taken away: the player stays where it was.
        unseat(*this);
    }
    platformOwner = -1;
}

// Leaves the posture to the caller; leaveSeat sets it to standing right afterwards.
void World::clearPlayerSeat()
{
    unseat(*this);
}

bool World::isSeatTaken(int32_t assemblyId, int32_t partId, int32_t slot) const
{
    // The seated test matters: an unseated player's cleared reference (0, 0, 0) is also that of
    // the jeep's driver seat, which would otherwise look taken.
    const bool mine =
        isPlayerSeated() && seatAssemblyId == assemblyId && seatPartId == partId && seatSlot == slot;
    return mine || takenByOtherPlayer(*this, assemblyId, partId, slot);
}

bool World::isVehicleOccupied(int32_t assemblyId) const
{
    // Here too the seated test keeps a cleared seatAssemblyId of 0 from marking the jeep as
    // occupied.
    if (isPlayerSeated() && seatAssemblyId == assemblyId) {
        return true;
    }
    return std::any_of(seatOccupants.begin(), seatOccupants.end(),
                       [assemblyId](const SeatOccupancy& other) { return other.assemblyId == assemblyId; });
}

bool World::validateSeating(std::string& message) const
{
    message.clear();
    if (inDriverSeat && inPassengerSeat) {
        message = "A player cannot drive and occupy a passenger seat at once.";
        return false;
    }
    if (!isPlayerSeated()) {
        // unseat clears these together with the flags, so a leftover value means that some code
        // changed the flags alone.
        if (seatAssemblyId != 0 || seatPartId != 0 || seatSlot != 0) {
            message = "An unseated player retains a vehicle seat.";
            return false;
        }
        return true;
    }
    const SeatPose pose = seatPose(seatAssemblyId, seatPartId, seatSlot);
    // The flag must also agree with the kind of seat: a player flagged as passenger in a driver
    // seat is refused.
    if (!pose.valid || pose.driver != inDriverSeat) {
        message = "The occupied vehicle seat is missing or unavailable.";
        return false;
    }
    if (inDriverSeat && seatAssemblyId > 0 && assemblyById(seatAssemblyId)->hitched) {
        message = "A hitched build cannot be driven.";
        return false;
    }
    return true;
}

std::vector<SeatRider> World::vehicleRiders(int32_t vehicleId) const
{
    std::vector<SeatRider> riders;
    std::vector<std::pair<int32_t, int32_t>> seen;
    auto addRider = [&](int32_t partId, int32_t slot, float mass) {
        const SeatPose pose = seatPose(vehicleId, partId, slot);
        const std::pair<int32_t, int32_t> seat{partId, slot};
        // A seat counts once even if it is listed twice. The first entry wins, and since the
        // acting player is added last, a listed rider's mass takes precedence.
        if (!pose.valid || std::find(seen.begin(), seen.end(), seat) != seen.end()) {
            return;
        }
        seen.push_back(seat);
        // Lifted along the seat's own up axis, so the point leans with a tilted vehicle.
        const Vec3 point = pose.seatPosition + pose.up * riderLift;
        riders.push_back(SeatRider{worldPointToAssembly(vehicleId == 0, vehicleId, point),
                                   std::clamp(mass, minRiderMass, maxRiderMass)});
    };
    for (const SeatOccupancy& other : seatOccupants) {
        if (other.assemblyId == vehicleId) {
            addRider(other.partId, other.slot, other.riderMass);
        }
    }
    if (isPlayerSeated() && seatAssemblyId == vehicleId) {
        addRider(seatPartId, seatSlot, standardRiderMass);
    }
    return riders;
}

// Counts riders in usable seats only, with clamped masses: two standard riders give 144 kg, an
// empty vehicle 0.
float World::riderMass(int32_t vehicleId) const
{
    float total = 0.0f;
    for (const SeatRider& rider : vehicleRiders(vehicleId)) {
        total += rider.mass;
    }
    return total;
}

}  // namespace korvale
