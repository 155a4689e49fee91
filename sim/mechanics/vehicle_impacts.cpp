/*
 * Turns the velocity changes that vehicles suffer in a step into damage for the seated player and
 * into crash events that peers can receive. Records gather in vehicleImpacts under the vehicle id,
 * and stepVehicleCrashes reduces each entry to one crash speed and one tickDamage, which
 * applySeatedCrashDamage then subtracts from health. The cooldown and window peak in the entry
 * outlast the step, so a crash spread over several steps is charged as one. The event list is
 * bounded in length and age, and validateCrashEvents holds a received list to the same limits.
 */
#include "sim/mechanics/vehicle_impact.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/part.h"
#include "world/world.h"

// Per step: expireVehicleImpacts clears the last step's sums, the physics and the body
// contacts record impacts, stepVehicleCrashes evaluates them once, and the seated
// players take the step's damage. A crash window hands out the damage of its largest
// crash speed once, however many steps that crash spreads over.

namespace korvale {

namespace {

constexpr float harmlessCrashSpeed = 10.0f;  // m/s; no damage at or below
constexpr float lethalSpeedRange = 18.0f;    // m/s above harmlessCrashSpeed to full damage
constexpr float fullDamage = 100.0f;
// Angular velocity change counts at this many metres per radian.
constexpr double angularLever = 0.6;
constexpr double smallestImpact = 1e-7;

// Spin counts as a speed at right angles to the linear change: 3 m/s with 5 rad/s gives hypot(3,
// 0.6 * 5), about 4.24 m/s.
double impactSpeed(const Vec3& linearChange, const Vec3& angularChange)
{
    return std::hypot(length(linearChange), angularLever * length(angularChange));
}

bool vehicleExists(const World& world, int32_t vehicleId)
{
    if (vehicleId == 0) {
        return world.jeepPresent;
    }
    return vehicleId > 0 && world.assemblyById(vehicleId) != nullptr;
}

}  // namespace

float crashDamageForSpeed(float speed)
{
    if (!std::isfinite(speed) || speed <= harmlessCrashSpeed) {
        return 0.0f;
    }
    // At 19 m/s c is 9 / 18 = 0.5, so the damage is 25; the clamp stops the square at full damage
    // above 28 m/s.
    const float c = std::clamp((speed - harmlessCrashSpeed) / lethalSpeedRange, 0.0f, 1.0f);
    return fullDamage * (c * c);
}

float World::recordVehicleImpact(int32_t vehicleId, const Vec3& linearChange, const Vec3& angularChange)
{
    const double size = impactSpeed(linearChange, angularChange);
    // A refused impact still reports its size to the caller but creates no map entry.
    if (vehicleId < 0 || !std::isfinite(size) || size < smallestImpact) {
        return static_cast<float>(size);
    }
    VehicleImpact& impact = vehicleImpacts[vehicleId];
    impact.vehicleId = vehicleId;
    impact.linearChange = impact.linearChange + linearChange;
    impact.angularChange = impact.angularChange + angularChange;
    // The sums can cancel out, so the largest single hit is kept as well: +5 and -5 m/s along one
    // axis sum to 0 but leave a peak of 5.
    if (static_cast<float>(size) > impact.peakSpeed) {
        impact.peakSpeed = static_cast<float>(size);
    }
    return static_cast<float>(size);
}

void World::expireVehicleImpacts(float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    for (CrashEvent& event : crashEvents) {
        event.age += dt;
    }
    std::erase_if(crashEvents, [&](const CrashEvent& event) {
        return event.age >= crashWindowSeconds || !vehicleExists(*this, event.vehicleId);
    });
    std::erase_if(vehicleImpacts, [&](const auto& entry) { return !vehicleExists(*this, entry.first); });
    for (auto& [id, impact] : vehicleImpacts) {
        impact.tickDamage = 0.0f;
        impact.linearChange = {};
        impact.angularChange = {};
        impact.peakSpeed = 0.0f;
        // The clamp lands on exactly 0, which the equality tests here and in stepVehicleCrashes
        // rely on to see a closed window.
        impact.cooldown = std::max(impact.cooldown - dt, 0.0f);
        if (impact.cooldown == 0.0f) {
            impact.windowPeakSpeed = 0.0f;
        }
    }
}

void World::stepVehicleCrashes()
{
    for (auto& [id, impact] : vehicleImpacts) {
        float speed = static_cast<float>(impactSpeed(impact.linearChange, impact.angularChange));
        speed = std::min(std::max(speed, impact.peakSpeed), maxCrashSpeed);
        // Also false for NaN, which then neither opens a window nor deals damage.
        if (!(speed >= minCrashSpeed)) {
            continue;
        }
        if (impact.cooldown == 0.0f) {
            impact.cooldown = crashWindowSeconds;
            impact.windowPeakSpeed = 0.0f;
        }
        // Within a window only the increase is dealt: 19 m/s gives 25, and a later 28 m/s gives
        // 100 - 25 = 75, together the 100 of the larger crash.
        impact.tickDamage =
            std::max(crashDamageForSpeed(speed) - crashDamageForSpeed(impact.windowPeakSpeed), 0.0f);
        impact.windowPeakSpeed = std::max(speed, impact.windowPeakSpeed);
        if (isVehicleOccupied(id)) {
            crashEvents.push_back(CrashEvent{nextCrashSequence++, id, 0.0f, speed});
            if (crashEvents.size() > maxCrashEvents) {
                crashEvents.erase(crashEvents.begin());
            }
        }
    }
}

bool World::applySeatedCrashDamage()
{
    if (!isPlayerSeated() || !(health > 0.0f)) {
        return false;
    }
    const auto found = vehicleImpacts.find(seatAssemblyId);
    if (found == vehicleImpacts.end()) {
        return false;
    }
    const float remaining = health - found->second.tickDamage;
    health = std::max(remaining, 0.0f);
    // Reaching exactly 0 health also counts as death; true tells the caller that the player was
    // respawned.
    if (remaining <= 0.0f) {
        respawnPlayer();
        return true;
    }
    return false;
}

std::map<int32_t, Vec3> World::vehiclePositions() const
{
    std::map<int32_t, Vec3> positions;
    if (jeepPresent) {
        positions.emplace(0, jeepPosition);
    }
    for (const Assembly& build : assemblies) {
        positions.emplace(build.id, build.position);
    }
    return positions;
}

bool validateCrashEvents(const World& world)
{
    if (world.nextCrashSequence == 0 || world.crashEvents.size() > maxCrashEvents) {
        return false;
    }
    // Starting from 0 also refuses an event whose sequence is 0.
    uint64_t previous = 0;
    for (const CrashEvent& event : world.crashEvents) {
        if (event.sequence <= previous || event.sequence >= world.nextCrashSequence || event.vehicleId < 0
            || !std::isfinite(event.age) || event.age < 0.0f || event.age >= crashWindowSeconds
            || !std::isfinite(event.speed) || event.speed < minCrashSpeed || event.speed > maxCrashSpeed) {
            return false;
        }
        previous = event.sequence;
    }
    return true;
}

}  // namespace korvale
