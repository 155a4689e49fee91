/*
 * Decides which vehicles need stepping, without changing the World. It sizes a wake radius for the
 * builds from their parts, tests the jeep and the builds directly against players, occupants,
 * controls and motion, then spreads the result along the hitches. The spreading must come last
 * because it starts from the directly woken vehicles.
 */
#include "sim/vehicles/awake_builds.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "world/world.h"

// A build is awake when a player is near it, somebody sits or stands on it, its
// engine or horn is active, it moves or falls, or it is hitched to or tows something
// awake. Nearness is horizontal only: the bounding radius (from the build origin over
// its parts' stored positions and extents) plus the bound. The towing closure repeats
// until a pass changes nothing, so chains of any length wake both ways.

namespace korvale {

namespace {

constexpr float baseRadius = 8.0f;
constexpr double wakeSpeed = 0.08;     // m/s
constexpr double wakeTurnRate = 0.04;  // rad/s

// Compares squares, which avoids a root. The differences are taken before narrowing to float,
// which keeps precision far from the origin.
bool isWithin(const Vec3& from, const Vec3& to, float reach)
{
    const float dx = static_cast<float>(from.x - to.x);
    const float dz = static_cast<float>(from.z - to.z);
    return dx * dx + dz * dz <= reach * reach;
}

// The rpm test keeps a vehicle awake while its engine spins down after being switched off;
// FailedStart alone does not wake it.
bool controlsActive(const VehicleControls& controls)
{
    return controls.engineState == EngineState::Cranking || controls.engineState == EngineState::Running
        || controls.hornTimer > 0.0f || controls.rpm > 1.0f;
}

bool isMoving(const Vec3& velocity, const Vec3& angularVelocity)
{
    return length(velocity) > wakeSpeed || length(angularVelocity) > wakeTurnRate;
}

}  // namespace

AwakeBuildMap World::buildBoundingRadii(float bound) const
{
    AwakeBuildMap result;
    std::unordered_map<int32_t, float> radii;
    radii.reserve(assemblies.size());
    for (const Assembly& build : assemblies) {
        // Starting from the base radius gives a build with few or no parts a reach of 8 m.
        radii.emplace(build.id, baseRadius);
    }
    for (const Part& part : parts) {
        if (part.assemblyId <= 0) {
            continue;
        }
        const auto found = radii.find(part.assemblyId);
        if (found == radii.end()) {
            continue;
        }
        // Adds the full size diagonal, a generous bound that holds however the part is turned. A
        // part 10 m out measuring 3 by 4 m, with negligible height, reaches 10 + 5 = 15 m; with a
        // bound of 256 the build wakes at 271 m.
        const float reach = static_cast<float>(length(part.position)) + static_cast<float>(length(partSize(part)));
        found->second = std::max(found->second, reach);
    }

    std::vector<Vec3> players;
    // The list replaces playerPosition instead of adding to it, so an empty list in use means
    // nobody wakes anything by nearness.
    if (activePlayerPositionsInUse) {
        players = activePlayerPositions;
    } else {
        players.push_back(playerPosition);
    }
    const bool seated = inDriverSeat || inPassengerSeat;
    const auto seatedOnByOthers = [this](int32_t vehicleId) {
        return std::any_of(seatOccupants.begin(), seatOccupants.end(),
                           [vehicleId](const SeatOccupancy& seat) { return seat.assemblyId == vehicleId; });
    };
    // A negative bound counts as 0 and cannot shrink the radius.
    const float margin = std::max(bound, 0.0f);

    if (jeepPresent) {
        const float reach = margin + baseRadius;
        // The jeep uses the fixed base radius, and the last term keeps it awake in the air even
        // when it hardly moves, as at the top of a jump.
        result.jeepAwake =
            std::any_of(players.begin(), players.end(),
                        [this, reach](const Vec3& p) { return isWithin(jeepPosition, p, reach); })
            || (seated && seatAssemblyId == 0) || platformOwner == 0 || seatedOnByOthers(0)
            || controlsActive(jeepControls) || isMoving(jeepVelocity, jeepAngularVelocity)
            || (jeepMotionValid && jeepGroundedWheels == 0 && !jeepOnGround);
    }

    for (const Assembly& build : assemblies) {
        const float reach = radii.at(build.id) + margin;
        // A hitched build's own motion is left out; it wakes through the vehicle it is hitched to.
        // A free one also counts as moving while no wheel touches ground and it has not settled.
        const bool moving = build.simulated && !build.hitched
            && (isMoving(build.velocity, build.angularVelocity) || (build.groundedWheels == 0 && !build.settled));
        const bool awake =
            std::any_of(players.begin(), players.end(),
                        [&build, reach](const Vec3& p) { return isWithin(build.position, p, reach); })
            || (seated && seatAssemblyId == build.id) || platformOwner == build.id || seatedOnByOthers(build.id)
            || controlsActive(build.controls) || moving;
        if (awake) {
            result.awakeBuilds.insert(build.id);
        }
    }

    // With build 4 behind 3 behind an awake jeep, stored as 4 then 3, the first pass wakes 3, the
    // second 4, and the third ends the loop. Passes only add, so it terminates even on a ring of
    // hitches.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Assembly& trailer : assemblies) {
            if (!trailer.hitched) {
                continue;
            }
            const bool towedByJeep = trailer.towParentId == 0;
            if (!result.awakeBuilds.contains(trailer.id)
                && ((towedByJeep && result.jeepAwake) || result.awakeBuilds.contains(trailer.towParentId))) {
                result.awakeBuilds.insert(trailer.id);
                changed = true;
            }
            if (!result.awakeBuilds.contains(trailer.id)) {
                continue;
            }
            if (towedByJeep) {
                if (jeepPresent && !result.jeepAwake) {
                    result.jeepAwake = true;
                    changed = true;
                }
            } else if (assemblyById(trailer.towParentId) != nullptr
                       && result.awakeBuilds.insert(trailer.towParentId).second) {
                changed = true;
            }
        }
    }
    return result;
}

}  // namespace korvale
