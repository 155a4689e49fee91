/*
 * Compares two measures of the jeep's motion without their sign, so reversing counts like driving
 * forward and sideways or vertical motion counts too.
 */
#include "sim/vehicles/jeep_speed.h"

#include <algorithm>
#include <cmath>

#include "world/world.h"

namespace korvale {

float jeepSpeed(const World& world)
{
    const float alongJeep = std::fabs(world.jeepSpeed);
    if (!world.jeepMotionValid) {
        return alongJeep;
    }
    return std::max(alongJeep, static_cast<float>(length(world.jeepVelocity)));
}

}  // namespace korvale
