// Hitching checks in a fixed order (the pair of vehicles, the trailer's state, riders,
// the ball, loops, motion, the ball in use, the coupler, its layout and its reach) and
// changes the World only once all of them passed; the towing step with no time then
// settles the trailer on the ground with its coupler on the ball.

#include <cstddef>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/hitch_geometry.h"
#include "sim/vehicles/jeep_speed.h"
#include "world/world.h"

namespace korvale {

namespace {

// Hitching and unhitching share this limit, and exactly 0.25 still passes because both refuse only
// a greater speed.
constexpr float maxCouplingSpeed = 0.25f;  // m/s
constexpr float maxCouplerReach = 1.25f;   // metres from the hitch

// Speed of the vehicle heading the trailer's chain; false when the chain is longer
// than the build list (it loops).
bool towingRootSpeed(const World& world, const Assembly& trailer, float& speed)
{
    // Stays 0 when a parent id names no build, so a trailer whose towing vehicle is gone counts as
    // standing still and can be unhitched.
    speed = 0.0f;
    const Assembly* current = &trailer;
    // A chain without a loop visits a build at most once, so it reaches its head within as many
    // steps as there are builds.
    for (std::size_t steps = 1; steps <= world.assemblies.size(); ++steps) {
        const int32_t parentId = current->towParentId;
        if (parentId == 0) {
            speed = jeepSpeed(world);
            return true;
        }
        current = world.assemblyById(parentId);
        if (current == nullptr) {
            return true;
        }
        // The first build that is not towed itself heads the chain, and its speed stands for all
        // the builds behind it.
        if (!current->hitched) {
            speed = couplingSpeed(*current);
            return true;
        }
    }
    return false;
}

}  // namespace

// Hitches the trailer to a ball of the vehicle, vehicleId 0 being the jeep. A couplerPartId of 0
// asks for the free coupler nearest the ball. On refusal it returns false with the reason in
// message, which is empty on success.
bool World::hitchTrailer(int32_t trailerId, int32_t vehicleId, int32_t couplerPartId, int32_t ballPartId,
                         std::string& message)
{
    message.clear();
    const Assembly* trailer = trailerId > 0 ? assemblyById(trailerId) : nullptr;
    if (trailer == nullptr || trailerId == vehicleId || vehicleId < 0) {
        message = "Select a separate trailer and towing vehicle.";
        return false;
    }
    if (trailer->hitched) {
        message = "This trailer is already attached.";
        return false;
    }
    if (isVehicleOccupied(trailerId) || isVehicleOccupied(vehicleId)) {
        message = "Everyone must leave both vehicles before hitching.";
        return false;
    }
    if (!isHitchHardwareValid(vehicleId, ballPartId)) {
        message = "Select a working hitch ball on the towing vehicle. Trailer couplers attach to balls, not other "
                  "couplers.";
        return false;
    }
    // A loop needs a build as the towing vehicle, so the chain is walked only when vehicleId finds
    // one.
    if (assemblyById(vehicleId) != nullptr && towChainReaches(vehicleId, trailerId)) {
        message = "A towing connection cannot form a loop.";
        return false;
    }
    if (couplingSpeed(*trailer) > maxCouplingSpeed || towRootSpeed(vehicleId) > maxCouplingSpeed) {
        message = "Stop both builds before coupling a trailer.";
        return false;
    }
    if (isHitchHardwareInUse(vehicleId, ballPartId)) {
        message = "That hitch ball is already connected. Use a separate rear ball for another trailer.";
        return false;
    }
    const Vec3 hitch = towingHitchPoint(vehicleId, ballPartId);
    if (couplerPartId == 0) {
        bool found = false;
        float nearest = 0.0f;
        for (const Part& part : parts) {
            if (part.assemblyId != trailerId || part.kind != kindValue(PartKind::TrailerCoupler)
                || isHitchHardwareInUse(trailerId, part.id)) {
                continue;
            }
            const float distance = static_cast<float>(length(hitchPointPosition(part) - hitch));
            // The found flag is needed because nearest starts at 0, which no distance could beat.
            // On equal distances the earlier part in the list stays chosen.
            if (!found || distance < nearest) {
                couplerPartId = part.id;
                nearest = distance;
                found = true;
            }
        }
    }
    // If the search above found no free coupler, the id reaches this check still 0. The findPart
    // result further down is dereferenced untested and relies on this check having passed.
    if (!checkTrailerGeometry(trailerId, couplerPartId, message)) {
        return false;
    }
    // Matters for a coupler the caller named, since the search above already passes over those in
    // use.
    if (isHitchHardwareInUse(trailerId, couplerPartId)) {
        message = "That trailer coupler is already connected.";
        return false;
    }
    const Vec3 offset = hitch - hitchPointPosition(*findPart(couplerPartId));
    // Written as a negated <= so that a NaN distance is refused too. A coupler 1.0 m sideways and
    // 0.8 m behind the ball is 1.28 m off and fails.
    if (!(static_cast<float>(length(offset)) <= maxCouplerReach)) {
        message = "Move the selected coupler within 1.25 m of the target hitch.";
        return false;
    }
    Assembly& build = *findAssembly(trailerId);
    // The offset runs from coupler to ball, so this shift alone, without a turn, brings the two
    // points together.
    build.position = build.position + offset;
    build.hitched = true;
    build.towParentId = vehicleId;
    build.couplerPartId = couplerPartId;
    build.hitchBallPartId = ballPartId;
    build.velocity = {};
    build.angularVelocity = {};
    build.speed = 0.0f;
    stepTowing(nullptr, 0.0f);
    return true;
}

bool World::unhitchTrailer(int32_t trailerId, std::string& message)
{
    message.clear();
    Assembly* trailer = trailerId > 0 ? findAssembly(trailerId) : nullptr;
    if (trailer == nullptr || !trailer->hitched) {
        message = "This assembly is not hitched.";
        return false;
    }
    // Only the trailer has to be empty here, whereas hitching wants the towing vehicle empty as
    // well.
    if (isVehicleOccupied(trailerId)) {
        message = "Everyone must leave the trailer before unhitching.";
        return false;
    }
    float rootSpeed = 0.0f;
    // A looping chain has no head whose speed could be read, so it is refused like a moving one.
    if (!towingRootSpeed(*this, *trailer, rootSpeed) || rootSpeed > maxCouplingSpeed) {
        message = "Stop the towing vehicle before unhitching.";
        return false;
    }
    trailer->hitched = false;
    trailer->hitchBallPartId = 0;
    trailer->towParentId = 0;
    trailer->couplerPartId = 0;
    trailer->velocity = {};
    trailer->angularVelocity = {};
    trailer->speed = 0.0f;
    return true;
}

}  // namespace korvale
