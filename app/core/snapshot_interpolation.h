#pragma once
// The World shown online lies a little in the past, between two authoritative
// snapshots: what moves smoothly is blended, everything else keeps the newest
// snapshot's value.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct World;
struct CharacterState;

// The blends every presented entity uses; t = 0 shows the older value, 1 the newer,
// and may run slightly past 1. Angles are radians in single precision.
// The newer point when the two lie more than 25 m apart, else the straight blend.
Vec3 positionBlend(const Vec3& older, const Vec3& newer, float t);
float linearBlend(float older, float newer, float t);
// The shorter way round; the result is not wrapped.
float angleBlend(float older, float newer, float t);
// A phase kept in [0, 2 pi).
float wrappedPhaseBlend(float older, float newer, float t);
// A wheel or shaft expected to turn by expectedTurn radians between the two values:
// the number of whole turns is the one nearest that expectation, so a fast wheel
// keeps rolling forwards instead of wobbling back.
float spinBlend(float older, float newer, float t, float expectedTurn);

// Rewrites presented (which holds the newest snapshot's state, or an earlier frame's
// blend of it) as the blend of older and newer; they may be the same World. The build
// heldAssemblyId (0 = none) is never moved. span: the newer snapshot's server time
// minus the older one's, seconds; it counts wheel turns.
void interpolateWorld(World& presented, const World& older, const World& newer, int32_t heldAssemblyId, float blend,
                      float span);

// A player who hopped from one resting platform (-1 none, 0 the jeep, else a build) to
// another, or on or off one, without really moving: equal ids, or at most 1.5 m across
// and 0.25 m up with both platforms builds that stood exactly still.
bool isStationaryPlatformChange(const World& older, const World& newer, int32_t olderPlatform, int32_t newerPlatform,
                                const Vec3& olderPosition, const Vec3& newerPosition);

// Blends the action timers while the same action runs in all three, and the stride
// while the posture is the same; every other field of presented stays.
void interpolateCharacterState(CharacterState& presented, const CharacterState& older, const CharacterState& newer,
                               float blend);

}  // namespace korvale
