#pragma once
// What the vehicle inspection screen lists of one vehicle: a summary and one row per
// component, part, axle tyre and storage, rebuilt from the World every frame.

#include <cstdint>

#include "app/state/inspection_rows.h"

namespace korvale {

struct World;

// The vehicle's inspection: vehicleId > 0 a build, else the built-in jeep. Reads only
// the World; a missing vehicle gives what its parts and storages still say.
VehicleInspection buildVehicleInspectionRows(const World& world, int32_t vehicleId);

}  // namespace korvale
