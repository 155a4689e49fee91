#pragma once

// The per-player step and the clock are World members (world/world.h): advanceTime,
// updateSurvival, respawnPlayer, stepPlayer, stepPlayerSimple and the offline
// stepSinglePlayer.

namespace korvale {

// Milliseconds (steady clock) a player step spent in each phase, added to by every
// substep, so one record can sum a whole tick.
struct StepTimings {
    double movementMs = 0.0;  // carry, walking or the seat, and the stride
    double combatMs = 0.0;
    double survivalMs = 0.0;
};

// A frame longer than this many seconds is stepped as this long.
constexpr float maxPlayerFrame = 0.25f;

// Heat-stress weight of a heat severity: 1 → 0.5, 2 → 1.0, 3 → 1.65, other values 1.0.
float heatFactor(int heatSeverity);

}  // namespace korvale
