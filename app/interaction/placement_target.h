#pragma once
// Where a placement aims: the surface point (or a point in the air) a preview is put
// against, the factory-slot search that may replace it, and the pure pieces of the
// mouse drag.

#include <cstdint>

#include "app/state/placement_target.h"

namespace korvale {

// World length of one pixel of drag at distance metres from the eye (at least 0.8)
// for a vertical field of view in degrees and a screen height in pixels.
float placementMetresPerPixel(double distance, float fovyDegrees, int32_t screenHeight);

// The two wheel part kinds (12 and 94).
bool isWheelPartKind(int32_t kind);
// The two wheel part kinds fit each other's slots.
bool slotKindsMatch(int32_t slotKind, int32_t candidateKind);

}  // namespace korvale
