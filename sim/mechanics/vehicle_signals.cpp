/*
 * Turns driver input into brake and reversing lamps and merges them with the headlights into one
 * bit value for display. The lamps are stored on the World for the jeep and on the Assembly for a
 * build. Setting touches only the vehicle named, so clearVehicleSignals has to run before the
 * drivers' calls, or a vehicle whose driver left would keep its last lamps.
 */
#include "sim/mechanics/vehicle_signals.h"

#include <cmath>
#include <cstddef>

#include "sim/characters/player_input.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

// A towed trailer has no lamp state of its own: it shows the lamps of the vehicle at
// the head of its chain, and only while that vehicle has starter power.

namespace korvale {

namespace {

// Throttle below this (strictly) asks for reverse.
constexpr float reverseThrottle = -0.05f;

// A throttle of exactly -0.05 does not count, nor does any throttle with the engine stopped.
bool isReversing(const World& world, int32_t vehicleId, float throttle)
{
    return std::isfinite(throttle) && throttle < reverseThrottle && world.isEngineRunning(vehicleId);
}

}  // namespace

void World::clearVehicleSignals()
{
    jeepBrakeLamp = false;
    jeepReverseLamp = false;
    for (Assembly& build : assemblies) {
        build.brakeLamp = false;
        build.reverseLamp = false;
    }
}

void World::setVehicleSignals(int32_t vehicleId, const PlayerInput& input)
{
    if (vehicleId != 0) {
        Assembly* build = findAssembly(vehicleId);
        if (build == nullptr) {
            return;
        }
        const bool reversing = isReversing(*this, vehicleId, input.forward);
        build->brakeLamp = input.jumpHeld;
        build->reverseLamp = reversing;
        return;
    }
    if (!jeepPresent) {
        return;
    }
    const bool reversing = isReversing(*this, 0, input.forward);
    jeepBrakeLamp = input.jumpHeld;
    jeepReverseLamp = reversing;
}

uint32_t World::vehicleLampState(int32_t vehicleId, float lampCondition) const
{
    if (!std::isfinite(lampCondition) || !(lampCondition > 0.0f)) {
        return 0;
    }
    int32_t head = vehicleId;
    // Follows the hitches up to the head: trailer 5 behind build 3 behind the jeep goes 5, 3, 0.
    // The link limit ends the walk if hitches form a ring.
    for (std::size_t links = 0; links <= assemblies.size() && head > 0; ++links) {
        const Assembly* build = assemblyById(head);
        if (build == nullptr) {
            return 0;
        }
        if (!build->hitched) {
            break;
        }
        head = build->towParentId;
    }
    // Asked of the head, so a trailer goes dark with the vehicle pulling it.
    if (!hasStarterPower(head)) {
        return 0;
    }
    if (head == 0) {
        return (jeepHeadlights ? headlightLampBit : 0u) | (jeepBrakeLamp ? brakeLampBit : 0u)
            | (jeepReverseLamp ? reverseLampBit : 0u);
    }
    const Assembly* build = assemblyById(head);
    if (build == nullptr) {
        return 0;
    }
    bool headlights = false;
    // A build keeps its headlight switch in flag bit 0 of these parts, and one lit part is enough.
    // Headlights with brake lamp give 1 + 256 = 257.
    for (const Part& part : parts) {
        if (part.assemblyId == head
            && (part.kind == kindValue(PartKind::BusBonnet) || part.kind == kindValue(PartKind::RoadsterFloor))
            && (part.flags & 1u) != 0) {
            headlights = true;
            break;
        }
    }
    return (headlights ? headlightLampBit : 0u) | (build->brakeLamp ? brakeLampBit : 0u)
        | (build->reverseLamp ? reverseLampBit : 0u);
}

}  // namespace korvale
