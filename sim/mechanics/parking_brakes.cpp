/*
 * Reads, toggles and seeds the parking brakes of the jeep, which is vehicle id 0, and of the
 * builds. The two queries go through brakeOf, which turns an id into a brake record or null;
 * toggling does the same lookup on mutable data. A vehicle that is gone reads as released with 0
 * changes and refuses a toggle. Seeding ignores the stored state and derives it from wheels, seat
 * and motion.
 */
#include "sim/mechanics/parking_brake.h"

#include <cmath>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/drivetrain.h"
#include "world/world.h"

// A brake lives beside the vehicle's control record: the jeep's is a World member kept
// while the jeep is gone, so only the lookups ask whether the vehicle exists.

namespace korvale {

namespace {

constexpr uint32_t jeepWheelSlots = 4;
constexpr int32_t minimumWheelsForBrake = 2;
// Speeds below these count as standing still: m/s, m/s, rad/s.
constexpr double restSpeed = 0.05;
constexpr double restSpin = 0.05;

const ParkingBrake* brakeOf(const World& world, int32_t vehicleId)
{
    if (vehicleId == 0) {
        return world.jeepPresent ? &world.jeepParkingBrake : nullptr;
    }
    const Assembly* build = world.assemblyById(vehicleId);
    return build != nullptr ? &build->parkingBrake : nullptr;
}

// All tests are strict, so exactly 0.05 counts as moving, and so does a NaN. Horizontal and
// vertical speed are judged apart: 0.04 sideways with 0.04 downward still counts as rest.
bool isAtRest(const Vec3& velocity, const Vec3& angularVelocity, float speed)
{
    return std::hypot(velocity.x, velocity.z) < restSpeed && std::fabs(velocity.y) < restSpeed
        && length(angularVelocity) < restSpin && std::fabs(speed) < static_cast<float>(restSpeed);
}

bool jeepStandsOnWheels(const World& world)
{
    int32_t wheels = 0;
    for (uint32_t slot = 0; slot < jeepWheelSlots; ++slot) {
        // A wheel counts only while fitted and with condition above zero.
        if (world.hasJeepComponent(slot) && world.jeepComponentCondition[slot] > 0.0f) {
            ++wheels;
        }
    }
    return wheels >= minimumWheelsForBrake;
}

bool hasWorkingDriverSeat(const World& world, int32_t buildId)
{
    for (const Part& part : world.parts) {
        if (part.assemblyId == buildId && part.kind == kindValue(PartKind::DriverSeat) && part.condition > 0.0f) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool World::isParkingBrakeSet(int32_t vehicleId) const
{
    const ParkingBrake* brake = brakeOf(*this, vehicleId);
    return brake != nullptr && brake->applied;
}

uint32_t World::parkingBrakeChangeCount(int32_t vehicleId) const
{
    const ParkingBrake* brake = brakeOf(*this, vehicleId);
    return brake != nullptr ? brake->changes : 0u;
}

bool World::toggleParkingBrake(int32_t vehicleId, std::string& message)
{
    message.clear();
    ParkingBrake* brake = nullptr;
    if (vehicleId == 0) {
        brake = jeepPresent ? &jeepParkingBrake : nullptr;
    } else if (Assembly* build = findAssembly(vehicleId)) {
        brake = &build->parkingBrake;
    }
    if (brake == nullptr) {
        message = "Vehicle no longer exists.";
        return false;
    }
    brake->applied = !brake->applied;
    // Counted with every flip, so two quick toggles still show up although the flag ends where it
    // began.
    ++brake->changes;
    return true;
}

void World::setParkingBrakesFromRest()
{
    // An absent jeep ends up released. Unlike a build, the jeep needs no driver seat here.
    jeepParkingBrake.applied = jeepPresent && jeepStandsOnWheels(*this)
        && isAtRest(jeepVelocity, jeepAngularVelocity, jeepSpeed);
    jeepParkingBrake.changes = 0;
    for (Assembly& build : assemblies) {
        build.parkingBrake.applied = hasWorkingDriverSeat(*this, build.id)
            && analyzeDrivetrain(build.id).wheelCount > 1
            && isAtRest(build.velocity, build.angularVelocity, build.speed);
        build.parkingBrake.changes = 0;
    }
    migratedOnLoad = true;
}

}  // namespace korvale
