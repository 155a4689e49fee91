#pragma once

#include <cstdint>

namespace korvale {

// Part kinds a drive reaches through: trailer axle, wheel, the four engines, bearing,
// drive shaft and the spoked road wheel.
bool isDrivetrainPartKind(int32_t partKind);

// Rotation modes of a bearing (Part::bearingMode); every change resets its speed.
constexpr int32_t bearingModeFree = 0;
constexpr int32_t bearingModeSteering = 1;
constexpr int32_t bearingModePowered = 2;

}  // namespace korvale
