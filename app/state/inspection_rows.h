#pragma once
// What the vehicle inspection screen lists of one vehicle: a summary and one row per
// component, part, axle tyre and storage, rebuilt from the World every frame.

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

struct InspectionRow {
    std::string name;
    float condition = 0.0f;  // 0..100
    std::string state;
    bool operator==(const InspectionRow&) const = default;
};

struct VehicleInspection {
    std::vector<InspectionRow> rows;
    int32_t workingWheels = 0;
    int32_t drivenWheels = 0;
    int32_t seats = 0;            // driver positions
    int32_t workingEngines = 0;   // condition above 0
    int32_t steeringLinks = 0;
    int32_t containers = 0;       // storages the vehicle carries
    int32_t occupiedStacks = 0;   // stacks in those storages
    float simulatedMass = 0.0f;   // kg
    float speed = 0.0f;           // the vehicle's stored speed, m/s
    float cargoMass = 0.0f;       // kg in the carried storages
    bool steeringLinked = false;  // a driver position is connected to the steering
    bool operator==(const VehicleInspection&) const = default;
};

// Rows per page of the inspection list.
constexpr int32_t inspectionRowsPerPage = 10;

}  // namespace korvale
