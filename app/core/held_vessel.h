#pragma once
// What the HUD, the world markers and pouring read of the liquid container in the
// player's hands: whether the target is within reach, where the two openings are and
// the one line that tells the player what to do next.

#include <string>

#include "sim/mechanics/fluid_mixture.h"

namespace korvale {

struct PourPreview {
    bool inReach = false;    // the target's opening is within reach of the held vessel
    bool ready = false;      // the held mouth is over the target's opening and a pour can flow
    VesselGeometry held;     // the held vessel's mouth, world frame
    VesselGeometry target;   // the target's opening, world frame
    std::string guidance;    // one sentence for the player; empty when there is nothing to say
};

}  // namespace korvale
