#include "sim/vehicles/engine_catalogue.h"

#include <algorithm>

#include "sim/construction/part_kind.h"

// The two small engines and the 5.9 L have closed drive forces of their own; the two
// reference engines are limited by power, by torque through their gearing, and fade
// out near the top of their speed range.

namespace korvale {

namespace {

constexpr float wattsPerHorsepower = 745.6999f;
constexpr float driveEfficiency = 0.85f;
// The 7.6 L reference engine's gearing: overall ratio and final drive.
constexpr float referenceGearRatio = 3.58f;
constexpr float referenceFinalDrive = 5.29f;
// Wheel speed, rad/s, at which the 7.6 L reference engine runs out of revs.
constexpr float referenceTopWheelSpeed = 251.32742f;

}  // namespace

EngineModel engineModel(int32_t partKind)
{
    if (partKind == kindValue(PartKind::DieselEngine5900)) {
        return EngineModel{"5.9 L inline-six", 5.9f, 190.0f, 610.0f, 14.0f, 2};
    }
    if (partKind == kindValue(PartKind::DieselEngine7600)) {
        return EngineModel{"7.6 L reference inline-six", 7.6f, 195.0f, 705.0f, 26.5f, 2};
    }
    if (partKind == kindValue(PartKind::RoadsterEngine1275)) {
        return EngineModel{"1275 cc reference inline-four", 1.275f, 65.0f, 97.62f, 3.7f, 1};
    }
    return EngineModel{"1.6 L inline-four", 1.6f, 80.0f, 125.0f, 3.5f, 1};
}

float engineWheelForce(int32_t partKind, float roadSpeed, float wheelRadius)
{
    const float v = std::max(roadSpeed, 0.0f);
    const float r = std::max(wheelRadius, 0.1f);
    if (partKind == kindValue(PartKind::GasolineEngine1600)) {
        return 1100.0f * 0.592f / r;
    }
    if (partKind == kindValue(PartKind::DieselEngine5900)) {
        return 7200.0f * 0.592f / r;
    }
    if (partKind == kindValue(PartKind::DieselEngine7600)) {
        const EngineModel model = engineModel(partKind);
        const float powerLimit = model.power * wattsPerHorsepower * driveEfficiency / std::max(v, 1.0f);
        const float torqueLimit = model.torque * referenceGearRatio * referenceFinalDrive * driveEfficiency / r;
        const float fade = std::clamp((referenceTopWheelSpeed * r / referenceFinalDrive - v) * 0.5f, 0.0f, 1.0f);
        return std::min(powerLimit, torqueLimit) * fade;
    }
    if (partKind == kindValue(PartKind::RoadsterEngine1275)) {
        const float powerLimit = 41199.918f / std::max(v, 2.0f);
        const float torqueLimit = 1120.5214f / r;
        const float fade = std::clamp((43.0f - v) * 0.25f, 0.0f, 1.0f);
        return std::min(powerLimit, torqueLimit) * fade;
    }
    return 0.0f;
}

}  // namespace korvale
