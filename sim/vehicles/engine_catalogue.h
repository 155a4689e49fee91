#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// Fixed data of one engine part kind.
struct EngineModel {
    std::string name;            // display name
    float displacement = 0.0f;   // litres
    float power = 0.0f;          // horsepower
    float torque = 0.0f;         // newton metres
    float oilCapacity = 0.0f;    // sump capacity, litres
    uint8_t fuelType = 1;        // 1 gasoline, 2 diesel
    bool operator==(const EngineModel&) const = default;
};

// The catalogue row of an engine part kind (13, 40, 80, 93); any other kind gets the
// row of kind 13.
EngineModel engineModel(int32_t partKind);

// Newtons along the rolling direction of one driven wheel at full throttle. Speed is
// m/s in the direction of drive (negative counts as 0); a radius below 0.1 m counts
// as 0.1 m. 0 for a kind that is no engine.
float engineWheelForce(int32_t partKind, float roadSpeed, float wheelRadius);

}  // namespace korvale
