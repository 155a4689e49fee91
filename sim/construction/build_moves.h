#pragma once

namespace korvale {

// Every part of a carried build lies within this many metres of the build's origin.
constexpr float maxBuildMoveRadius = 64.0f;

// An angle an action stores, reduced to [-pi, pi] by the IEEE remainder with 2 pi (in
// single precision).
float reducedStoredAngle(float radians);

}  // namespace korvale
