#pragma once
// The names of the generated sound files (without ".wav") and the engine speed at
// which the engine loops are recorded.

#include <array>

namespace korvale::assets {

// One effect per slot of the audio engine's effect table, in its order.
inline constexpr std::array<const char*, 20> effectSoundNames = {
    "starter", "start", "stop", "failed-start", "horn", "step0", "step1", "step2", "click", "pickup",
    "wood", "metal", "swing", "shotgun", "pump", "reload", "dry-fire", "dummy-hit", "parking-brake-apply",
    "parking-brake-release",
};

// Seamless loops: the two engine voices and the two ambient layers.
inline constexpr std::array<const char*, 4> loopSoundNames = {"engine-clean", "engine-worn", "wind", "night"};

// Revolutions per minute of the recorded engine loops: the audio engine plays them at
// pitch engine speed / 2400 + 0.7, which is 1 (as recorded) at this speed.
constexpr double engineLoopRpm = 720.0;

}  // namespace korvale::assets
