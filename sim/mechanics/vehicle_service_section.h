#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace korvale {

struct VehicleControls;
struct World;

// The reader refuses a section listing more battery records than this, so the writer
// never writes more.
constexpr std::size_t maxBatteryRecords = 32768;

// The "vehicle_service 1" save section: the charge of every battery in the World
// (placed parts, pack, hotbar, storages, loose items, in that order), then the
// instruments of the jeep and of every build. False with one sentence, nothing
// written, when the World holds more batteries than a save can record.
bool writeVehicleServiceSection(std::ostream& out, const World& world, std::string& message);
// The section up to its instrument lines: the header, the battery records and the count
// of instrument lines (the jeep's, then each build's, written by the call below).
// False as above.
bool writeVehicleServiceBatteries(std::ostream& out, const World& world, std::string& message);
// One instrument line: vehicle id, oil and engine temperature, odometer, trip, oil level.
void writeVehicleServiceRecord(std::ostream& out, int32_t vehicleId, const VehicleControls& controls);

// Called after the keyword. False on a malformed section, with one sentence where one
// names the fault and the message untouched otherwise; charges and instruments
// already read stay written.
bool readVehicleServiceSection(std::istream& in, World& world, std::string& message);

// Every battery charge finite and 0..100; every instrument reading finite and in range.
bool validateVehicleService(const World& world, std::string& message);

}  // namespace korvale
