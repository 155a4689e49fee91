#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "parking_brakes 1" save section: the record count (builds + 1), the jeep's
// record with id 0 (written whether or not the World has its jeep), then every build's
// in build order; a record is id, applied (0 or 1), changes.
void writeParkingBrakesSection(std::ostream& out, const World& world);

// Called after the keyword, once the builds are read. False with one sentence, World
// unchanged, on a damaged section.
bool readParkingBrakesSection(std::istream& in, World& world, std::string& message);

}  // namespace korvale
