#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Part ids of compartmentWorld.
namespace compartment {
constexpr int32_t bus = 1;   // the build
constexpr int32_t box = 1;   // the skirt compartment
constexpr int32_t door = 2;  // its closed door
}  // namespace compartment

// A default World holding build 1 on open ground, turned by busYaw, with a bus skirt
// compartment (part 1) 1 m right of the build's origin and 0.5 m up, turned by
// compartmentYaw within the build, and its default-size compartment door (part 2)
// closed across the open face, 0.275 m out along the compartment's +x axis.
World compartmentWorld(float busYaw = 0.0f, float compartmentYaw = 0.0f);

}  // namespace korvale
