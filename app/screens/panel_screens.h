#pragma once
// The in-game panels the App draws itself (radio and radar, personal crafting, building
// lighting) are App members; what they read from the World is worked out here.

#include <cstdint>
#include <optional>
#include <string>

#include "gfx/types.h"
#include "sim/construction/light_sources.h"

namespace korvale {

struct World;

// Metres: the jeep radar hears radios this far, and the lighting panel looks for its
// fixture this far around the target.
constexpr float radarRange = 2500.0f;
constexpr float lightingSearchRadius = 24.0f;
constexpr int32_t firePitStoneCost = 8;
constexpr int32_t radioChannelCount = 8;

// What the radio screen tunes this frame.
struct RadioTuning {
    bool campRadio = false;   // a camp radio of the World; else the jeep radar
    bool radioGone = false;   // the target names a camp radio the World no longer has
    int32_t channel = 1;      // 1..8
    bool on = false;          // the camp radio transmits; false for the radar
};
// radioTarget 0 = the jeep radar, else a camp radio's id.
RadioTuning radioTuning(const World& world, int32_t radioTarget);

// The radar's signal line: the horizontal distance to the nearest radio the jeep hears.
struct ScreenLine {
    std::string text;
    Color colour{};
};
ScreenLine radarSignalLine(const World& world);

// One tube card: the status from the tube's condition (negative = no tube).
ScreenLine tubeStatusLine(float condition);

// The fixture the lighting panel shows, looked up afresh: a light part by its id (near
// where the part now is), else a building fixture by building key and index near the
// stored position. None when it is gone.
std::optional<LightSource> findLightingFixture(const World& world, const LightSource& target);

}  // namespace korvale
