#pragma once

#include "world/world.h"

namespace korvale {

// A tilted jeep and one tilted build (id 1) holding a chain of turned bearings, by
// part id: 1 a plank at the build origin; 2 a bearing on it turned 0.5 rad; 3 a wheel
// on the rotating face of 2; 4 a second bearing on the rotating face of 2, turned
// -0.8 rad; 5 a hood on the rotating face of 4; 6 a plank mounted on the jeep. Ids
// follow list order.
World turnedBearingWorld();

// Things mounted directly on the jeep whose masses are known (a full and a half-length
// plank, a half-width corrugated sheet, a trailer axle with both wheels fitted, a chest
// holding three dry wood and a wrench riding on the plank as cargo), beside the same
// kinds on a build (id 1), which the jeep must not count.
World jeepCargoWorld();

}  // namespace korvale
