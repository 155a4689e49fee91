/*
 * Saves and restores the ignition record of the jeep and the builds as plain text, one line per
 * vehicle, keyed by vehicle id with 0 for the jeep. Reading matches records to builds already in
 * the World by id, so the assemblies must be loaded first. The reader and the separate validation
 * pass share one set of range limits, so a record that loads also passes validation until
 * something changes it.
 */
#include "sim/mechanics/engine_controls_section.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <set>

#include "sim/construction/part.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/world.h"

// Record line: id, state, crank timer, rpm, throttle, horn timer, start attempts,
// state changes, horn count, catch flag (0 or 1), fuel remainder (revision 2 on).

namespace korvale {

namespace {

constexpr int32_t sectionRevision = 2;
constexpr uint32_t maxEngineState = 3;
constexpr float maxCrankTimer = 3.0f;
constexpr float maxRpm = 6000.0f;
constexpr float maxThrottle = 1.0f;
constexpr float maxHornTimer = 0.5f;
// Burnt fuel reaches the tanks in steps of 0.01 L, so the remainder stays below this.
constexpr double fuelRemainderLimit = 0.02;

// Both bounds are inclusive; NaN, infinities and negative values are refused.
bool inRange(float value, float maximum)
{
    return std::isfinite(value) && value >= 0.0f && value <= maximum;
}

bool ignitionInRange(const VehicleControls& controls)
{
    // The unsigned cast turns a negative state into a huge number, so one comparison covers both
    // ends. The fuel remainder is the one field with an exclusive upper bound.
    return static_cast<uint32_t>(controls.engineState) <= maxEngineState
        && inRange(controls.crankTimer, maxCrankTimer) && inRange(controls.rpm, maxRpm)
        && inRange(controls.throttle, maxThrottle) && inRange(controls.hornTimer, maxHornTimer)
        && std::isfinite(controls.fuelRemainder) && controls.fuelRemainder >= 0.0
        && controls.fuelRemainder < fuelRemainderLimit;
}

}  // namespace

void writeVehicleControlsRecord(std::ostream& out, int32_t vehicleId, const VehicleControls& controls)
{
    out << vehicleId << ' ' << static_cast<uint32_t>(controls.engineState) << ' ' << controls.crankTimer << ' '
        << controls.rpm << ' ' << controls.throttle << ' ' << controls.hornTimer << ' ' << controls.startAttempts
        << ' ' << controls.stateChanges << ' ' << controls.hornCount << ' ' << (controls.startWillCatch ? 1 : 0)
        << ' ' << controls.fuelRemainder << '\n';
}

void writeEngineControlsSection(std::ostream& out, const World& world)
{
    // The count includes the jeep's record, so a world with three builds writes 4; the reader
    // insists on the same sum.
    out << "engine_controls " << sectionRevision << ' ' << world.assemblies.size() + 1 << '\n';
    writeVehicleControlsRecord(out, 0, world.jeepControls);
    for (const Assembly& build : world.assemblies) {
        writeVehicleControlsRecord(out, build.id, build.controls);
    }
}

bool readEngineControlsSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    long long count = 0;
    // The header must agree with the assemblies now in the World, so a section read before its
    // builds exist, or for a different set of them, fails before any record is replaced.
    if (!(in >> revision >> count) || (revision != 1 && revision != 2)
        || count != static_cast<long long>(world.assemblies.size()) + 1) {
        message = "Vehicle ignition records are incomplete.";
        return false;
    }
    // Since the count is fixed and an id may not repeat, no vehicle can be given two records while
    // another goes without.
    std::set<int32_t> seen;
    for (long long index = 0; index < count; ++index) {
        VehicleControls scratch;
        int32_t vehicleId = 0;
        int32_t state = 0;
        int32_t catches = 0;
        if (!(in >> vehicleId >> state >> scratch.crankTimer >> scratch.rpm >> scratch.throttle >> scratch.hornTimer
                 >> scratch.startAttempts >> scratch.stateChanges >> scratch.hornCount >> catches)
            || vehicleId < 0 || !seen.insert(vehicleId).second || (catches != 0 && catches != 1)) {
            message = "Vehicle ignition record is malformed.";
            return false;
        }
        scratch.startWillCatch = catches == 1;
        // For revision 1 the remainder keeps the default of the fresh scratch record.
        if (revision >= 2 && !(in >> scratch.fuelRemainder)) {
            message = "Fuel consumption remainder is missing.";
            return false;
        }
        // Tested as a plain integer before the conversion to EngineState, so the result does not
        // depend on how wide the enum is.
        if (state < 0 || static_cast<uint32_t>(state) > maxEngineState) {
            message = "Vehicle ignition state is out of range.";
            return false;
        }
        scratch.engineState = static_cast<EngineState>(state);
        // The target is looked up and overwritten only after this check, so a bad record leaves
        // its own vehicle untouched.
        if (!ignitionInRange(scratch)) {
            message = "Vehicle ignition state is out of range.";
            return false;
        }
        VehicleControls* target = &world.jeepControls;
        if (vehicleId > 0) {
            Assembly* build = world.findAssembly(vehicleId);
            if (build == nullptr) {
                message = "Vehicle ignition assembly is missing.";
                return false;
            }
            target = &build->controls;
        }
        *target = scratch;
    }
    return true;
}

bool validateEngineControls(const World& world, std::string& message)
{
    if (!ignitionInRange(world.jeepControls)) {
        message = "Invalid jeep ignition state.";
        return false;
    }
    for (const Assembly& build : world.assemblies) {
        if (!ignitionInRange(build.controls)) {
            message = "Invalid vehicle ignition state.";
            return false;
        }
    }
    return true;
}

}  // namespace korvale
