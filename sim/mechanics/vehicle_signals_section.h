#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "vehicle_signals 1" save section: the record count (builds + 1), the jeep's
// record with id 0 (written whether or not the World has its jeep), then every build's
// in build order; a record is id, brake lamp (0 or 1), reversing lamp (0 or 1).
void writeVehicleSignalsSection(std::ostream& out, const World& world);

// Called after the keyword, once the builds are read; records may come in any order.
// False with one sentence, World unchanged, on a damaged section.
bool readVehicleSignalsSection(std::istream& in, World& world, std::string& message);

}  // namespace korvale
