#pragma once

#include <cstdint>

namespace korvale {

struct World;

// Amps into the vehicle's batteries: 35 while its engine runs, less 10 while its lamps
// are lit and 8 while its horn sounds; 0 when the vehicle has no record.
float vehicleBatteryCurrent(const World& world, int32_t vehicleId);

// Moves every working battery of the vehicle by ampHours over the vehicle's capacity
// (negative drains), each clamped to 0..100 percent. Nothing without capacity.
void chargeVehicleBatteries(World& world, int32_t vehicleId, float ampHours);

}  // namespace korvale
