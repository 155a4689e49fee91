#pragma once

#include "world/world.h"

namespace korvale {

// The new seed-1977 camp (switched on, nothing built) whose player died 40 m away from
// it: health 0, hunger 10, thirst 5, heat stress 90, crouching, looking down, falling,
// part way through loading a shell, body temperature 39.
World deadAwayFromCampWorld();

// A default World (first layout) whose player died far away, its camp switched on behind
// the fuel station so that the spot 8 m along +z from the camp lies on the station's
// back wall while the camp point itself is clear of walls.
World deadBehindFuelStationWorld();

// The player standing at rest on open ground at noon in full sun, heat severity 3,
// heat stress 50, well fed and watered; no camp shelter near.
World noonOnOpenGround();

}  // namespace korvale
