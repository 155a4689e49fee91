/*
 * Saves and restores the brake and reversing lamps of the jeep and the builds as small numeric
 * records. Reading runs in two stages: the records are parsed and checked into a local list, then
 * copied to the World in a loop that cannot fail.
 */
#include "sim/mechanics/vehicle_signals_section.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <vector>

#include "sim/construction/part.h"
#include "world/world.h"

// The reader decodes and checks every record before it writes any, so a refused section
// leaves the World as it was.

namespace korvale {

namespace {

constexpr int32_t sectionRevision = 1;

}  // namespace

void writeVehicleSignalsSection(std::ostream& out, const World& world)
{
    out << "vehicle_signals " << sectionRevision << ' ' << static_cast<uint64_t>(world.assemblies.size()) + 1u
        << '\n';
    out << 0 << ' ' << (world.jeepBrakeLamp ? 1 : 0) << ' ' << (world.jeepReverseLamp ? 1 : 0) << '\n';
    for (const Assembly& build : world.assemblies) {
        out << build.id << ' ' << (build.brakeLamp ? 1 : 0) << ' ' << (build.reverseLamp ? 1 : 0) << '\n';
    }
}

bool readVehicleSignalsSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    uint64_t count = 0;
    // Matching the count against the builds first also bounds the reserve below, so a damaged
    // number cannot ask for a huge allocation.
    if (!(in >> revision >> count) || revision != sectionRevision
        || count != static_cast<uint64_t>(world.assemblies.size()) + 1u) {
        message = "Vehicle signal records are malformed.";
        return false;
    }
    struct Record {
        int32_t id = 0;
        bool brake = false;
        bool reverse = false;
    };
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(count));
    std::set<int32_t> seen;
    for (uint64_t n = 0; n < count; ++n) {
        int32_t id = 0;
        uint32_t brake = 0;
        uint32_t reverse = 0;
        // Lamps are read as numbers so that values such as 2 are refused. Distinct, known ids plus
        // the exact count give the jeep and each build one record.
        if (!(in >> id >> brake >> reverse) || brake > 1u || reverse > 1u || !seen.insert(id).second) {
            message = "Vehicle signal state is invalid or repeated.";
            return false;
        }
        // The copying loop relies on this check: it uses the result of findAssembly without
        // testing it.
        if (id != 0 && world.assemblyById(id) == nullptr) {
            message = "Vehicle signal refers to missing body.";
            return false;
        }
        records.push_back(Record{id, brake == 1u, reverse == 1u});
    }
    for (const Record& record : records) {
        if (record.id == 0) {
            world.jeepBrakeLamp = record.brake;
            world.jeepReverseLamp = record.reverse;
        } else {
            // Cannot be null, since the id was found above and the builds have not changed since.
            Assembly* build = world.findAssembly(record.id);
            build->brakeLamp = record.brake;
            build->reverseLamp = record.reverse;
        }
    }
    message.clear();
    return true;
}

}  // namespace korvale
