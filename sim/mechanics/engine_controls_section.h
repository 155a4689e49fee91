#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace korvale {

struct VehicleControls;
struct World;

// The "engine_controls 2" save section: the jeep's ignition record (written whether or
// not the World has its jeep), then every build's in build order.
void writeEngineControlsSection(std::ostream& out, const World& world);
// One record line: vehicle id, then the ignition fields and the fuel remainder.
void writeVehicleControlsRecord(std::ostream& out, int32_t vehicleId, const VehicleControls& controls);

// Called after the keyword; revision 1 carries no fuel remainder. Each record read
// replaces the vehicle's whole record, instrument fields back at their defaults. False
// with one sentence on a malformed record; records already read stay replaced.
bool readEngineControlsSection(std::istream& in, World& world, std::string& message);

// The ignition fields of the jeep's and every build's record lie in range.
bool validateEngineControls(const World& world, std::string& message);

}  // namespace korvale
