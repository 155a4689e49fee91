#pragma once
// The HUD's cache of aim-dependent texts (the interaction prompt lines and the card of
// the thing under the aim ray, with what they were computed for) and the item cards of
// one frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/state/text_panel.h"
#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

// What the cached texts were computed for.
struct HudInformationKey {
    std::string saveSlot;
    uint32_t seed = 0;
    int32_t selectedSlot = 0;
    std::size_t partCount = 0;
    std::size_t looseItemCount = 0;
    Vec3 position;   // aim camera, world metres
    Vec3 direction;  // unit; zero when the camera's target equals its position
};

struct HudInformation {
    std::array<std::string, 4> promptLines;  // interaction prompt of groups 0..3
    TextPanel aimedCard;                     // empty title = nothing aimed
    HudInformationKey key;
    int32_t phase = 0;             // next phase to compute, 0..5
    double nextRefreshTime = 0.0;  // seconds; no phase runs before it
};

// Where the item cards of one frame go, in layout units of the 1440 x 900 reference.
struct HudCards {
    TextPanel held;        // empty title = not shown
    TextPanel looking;     // empty title = not shown
    float heldX = 555.0f;
    float lookingX = 555.0f;
    float y = 783.0f;      // top of both cards
    bool arrow = false;    // ">" between the two cards
    Color arrowColour{169, 169, 149, 255};
    std::string statusLine;  // centred on x 720 above the cards; empty = none
    Color statusColour{237, 224, 198, 255};
    TextPanel aimed;       // the aimed-thing card at x 530; empty title = not shown
    float aimedY = 783.0f;
};

}  // namespace korvale
