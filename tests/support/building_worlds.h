#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// A World without camp or jeep holding one empty build (id 1) at (10, 1, -5), turned by
// yaw 0.7, pitch 0.2 and roll -0.3, for frame-dependent geometry.
World tiltedFrameWorld();

}  // namespace korvale
