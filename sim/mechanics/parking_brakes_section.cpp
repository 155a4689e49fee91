/*
 * Saves and restores one brake record for the jeep and one per build as plain text numbers.
 * Reading runs in two passes: the first decodes all records into a local list and checks them
 * against the builds already in the World, the second assigns them. The builds must therefore be
 * loaded first.
 */
#include "sim/mechanics/parking_brakes_section.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/mechanics/parking_brake.h"
#include "world/world.h"

// The reader decodes and checks every record before it writes any, so a refused section
// leaves the World as it was.

namespace korvale {

namespace {

constexpr int32_t sectionRevision = 1;
constexpr uint64_t maxChanges = 4294967295u;

}  // namespace

void writeParkingBrakesSection(std::ostream& out, const World& world)
{
    out << "parking_brakes " << sectionRevision << ' ' << static_cast<uint64_t>(world.assemblies.size()) + 1u
        << '\n';
    out << 0 << ' ' << (world.jeepParkingBrake.applied ? 1 : 0) << ' ' << world.jeepParkingBrake.changes << '\n';
    for (const Assembly& build : world.assemblies) {
        out << build.id << ' ' << (build.parkingBrake.applied ? 1 : 0) << ' ' << build.parkingBrake.changes << '\n';
    }
}

bool readParkingBrakesSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    uint64_t count = 0;
    // With two builds the count must be 3. Together with the checks for repeated and unknown ids
    // below, this leaves no vehicle without a record.
    if (!(in >> revision >> count) || revision != sectionRevision
        || count != static_cast<uint64_t>(world.assemblies.size()) + 1u) {
        message = "Parking brake records are incomplete.";
        return false;
    }
    std::vector<std::pair<int32_t, ParkingBrake>> records;
    records.reserve(static_cast<std::size_t>(count));
    std::set<int32_t> seen;
    for (uint64_t n = 0; n < count; ++n) {
        int32_t id = 0;
        int32_t applied = 0;
        uint64_t changes = 0;
        // Changes are read as 64 bits so that 4294967296 is refused here instead of wrapping to 0
        // in the 32-bit counter.
        if (!(in >> id >> applied >> changes) || id < 0 || (applied != 0 && applied != 1) || changes > maxChanges
            || !seen.insert(id).second) {
            message = "Parking brake record is malformed.";
            return false;
        }
        if (id != 0 && world.assemblyById(id) == nullptr) {
            message = "Parking brake refers to a missing vehicle.";
            return false;
        }
        records.emplace_back(id, ParkingBrake{applied == 1, static_cast<uint32_t>(changes)});
    }
    for (const auto& [id, brake] : records) {
        if (id == 0) {
            world.jeepParkingBrake = brake;
        } else {
            // The lookup cannot fail: the first pass found this id and no build has changed since.
            world.findAssembly(id)->parkingBrake = brake;
        }
    }
    message.clear();
    return true;
}

}  // namespace korvale
