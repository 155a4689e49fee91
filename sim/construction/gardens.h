#pragma once

#include <cstdint>

#include "sim/construction/garden.h"
#include "world/vec.h"

namespace korvale {

// Position of a tomato slot on an unscaled plant in the part's own axes, metres; the
// slot is clamped to 0..5.
Vec3 tomatoSlotOffset(int32_t slot);
// Size of the drawn plant, 0.18 (a seedling, also without a state) up to 1 after three
// days of growth.
float plantGrowthScale(const GardenState* state);
// 0..1 towards ripe; 0 for a slot outside 0..5, without a state or before the plant
// has grown three days.
float tomatoRipeness(const GardenState* state, int32_t slot);

// Days of watered growth before the tomatoes start to grow.
constexpr float fruitingGrowthDays = 3.0f;

}  // namespace korvale
