#pragma once

namespace korvale {

struct World;

// The built-in jeep's speed, m/s: the larger of |jeepSpeed| and, while the simulated
// motion is valid, the length of jeepVelocity.
float jeepSpeed(const World& world);

}  // namespace korvale
