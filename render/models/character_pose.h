#pragma once
// The pose of a human character's rig from its visible body state: one skinning
// matrix per joint. Pure: no World, no renderer state, no allocation. The drawn
// body, the camera and the eye and contact queries all pose through here so that
// they agree.

#include <array>

#include "gfx/types.h"
#include "render/models/avatar_rig.h"

namespace korvale {

struct CharacterState;
struct DriverControlsPose;

// Entry j carries a rest-pose point bound to joint j to its posed place in the same
// model frame (posed = entry j applied to (p, 1)).
struct PosedSkeleton {
    std::array<Matrix, avatarJointCount> joints{};
};

// Writes all 19 entries and returns out. seated forces the sitting posture in its
// vehicle-seat form; seatLegStyle 1 is a low seat (read only when seated); controls
// (may be null; used only when seated) puts the hands on the wheel; clock is seconds
// of a running clock (0 = the still pose); airborne is 0.1 while the character moves
// vertically, else 0.
PosedSkeleton& poseCharacter(PosedSkeleton& out, const CharacterState& state, bool seated, int seatLegStyle,
                             const DriverControlsPose* controls, float clock, float airborne);

// Replaces the eight arm entries so that the hands hold the rim points of the
// controls; nothing when the controls are not valid.
void applyDriverHandPose(PosedSkeleton& skeleton, const DriverControlsPose& controls);

}  // namespace korvale
