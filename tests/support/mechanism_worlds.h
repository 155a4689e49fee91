#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of mechanismRigWorld.
namespace mechanismrig {
constexpr int32_t build = 1;    // at the origin, not simulated, engine off
constexpr int32_t bearing = 1;  // Free bearing at (0, 2, 0) turning about +x
constexpr int32_t arm = 2;      // weathered plank of default size (4 kg) on its rotating face
constexpr int32_t engine = 3;   // 1.6 L engine on the build, linked to nothing
constexpr double pivotY = 2.0;
}  // namespace mechanismrig

// A World without its jeep holding one build with a Free bearing whose horizontal axis
// carries an arm level with it, its centre 1 m out along -z, and an idle engine. Next
// part id 10.
World mechanismRigWorld();

// mechanismRigWorld with the arm centred on the axis (no gravity torque), the bearing
// Powered through a drive link from the running engine and the acting player driving.
World poweredRigWorld();

// The mechanismRigWorld mechanism (bearing and arm, no engine) standing free in the
// world at x = distance metres from the player at the origin; with onJeep it is
// mounted on the jeep instead, the jeep standing at that distance.
World freeMechanismWorld(double distance, bool onJeep);

// Flat ground 100 m below the origin: no part of the rigs touches it.
float groundFarBelow(uint32_t seed, double x, double z);

}  // namespace korvale
