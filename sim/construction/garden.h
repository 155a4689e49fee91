#pragma once

#include <array>
#include <cstddef>

namespace korvale {

constexpr std::size_t tomatoSlotCount = 6;

// Growth of one potted tomato plant or dew collector, kept in the World's garden map by
// the part's id. A planter never changes `dew`; a dew collector uses only `dew`.
struct GardenState {
    float growth = 0.0f;  // days of watered growth, 0..maxGardenGrowthDays
    float water = 0.0f;   // days of water left, 0..waterDaysPerBottle
    float dew = 0.0f;     // part of the next bottle already condensed, 0..1
    // Days of growth per tomato slot, -0.6..ripeTomatoGrowth; ripe at ripeTomatoGrowth.
    // The staggered start makes the tomatoes ripen 0.12 days apart.
    std::array<float, tomatoSlotCount> tomatoGrowth{0.0f, -0.12f, -0.24f, -0.36f, -0.48f, -0.6f};
    bool operator==(const GardenState&) const = default;
};

constexpr float maxGardenGrowthDays = 365.0f;
// One full water bottle keeps a plant watered this many days.
constexpr float waterDaysPerBottle = 1.25f;
constexpr float ripeTomatoGrowth = 0.8f;

}  // namespace korvale
