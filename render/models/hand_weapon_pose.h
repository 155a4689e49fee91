#pragma once
// A standing or crouching character's held machete or shotgun, placed from the posed
// eye point and the look pitch and animated through the weapon's actions; the arms
// are re-posed so that the hands grip it. Pure: only the skeleton changes.

#include <cstdint>

#include "gfx/math.h"
#include "gfx/types.h"

namespace korvale {

struct CharacterState;
struct PosedSkeleton;

// Where a figure's held weapon is drawn and whether its hands close, in the avatar's
// model frame. The identity record shows no weapon and leaves the hands open.
struct HandWeaponPose {
    Matrix weapon = MatrixIdentity();   // model transform of the weapon
    Matrix foreEnd = MatrixIdentity();  // the shotgun's sliding fore-end
    float pumpTravel = 0.0f;            // metres the fore-end is pulled back
    float reachShortfall = 0.0f;        // metres a hand target stayed out of reach
    bool handsClosed = false;           // a weapon is held: the skinning curls the fingers
    bool shellInHand = false;           // a shell is between the fingers during a reload
};

// Fills pose from the state's equipped weapon, posture and action and re-poses the
// arms of skeleton to grip it: the right arm, and for the shotgun also the left on
// the fore-end. The identity record, skeleton untouched, when seated, not standing or
// crouching, or holding neither the machete (75) nor the shotgun (76). pitch: look
// pitch in radians; beyond +-1.45 the weapon stops following.
void computeHandWeaponPose(HandWeaponPose& pose, PosedSkeleton& skeleton, const CharacterState& state, bool seated,
                           float pitch);

// Re-poses one arm (side +1 right, -1 left) so that its hand holds grip (a point in
// the weapon's frame) with orientation (a rotation relative to the weapon) on the
// weapon placed by weapon: a two-bone reach from the posed shoulder with the elbow
// bent down and outward. A hand out of reach is drawn at the reach limit and the gap
// raises pose.reachShortfall.
void armReachIk(HandWeaponPose& pose, const Matrix& weapon, PosedSkeleton& skeleton, int side, Vector3 grip,
                const Matrix& orientation);

}  // namespace korvale
