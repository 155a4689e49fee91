#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/creatures/wildlife.h"
#include "world/vec.h"

namespace korvale {

// The pose of one animal in the model frame of its rig (y up, head toward -z, +x the
// animal's right; metres at rest scale). Legs 0..3: front right, front left, hind right,
// hind left. Angles in radians.
struct CreaturePose {
    Vec3 bodyOffset;                     // torso origin
    Vec3 headOffset;                     // added to the head joint's rest offset
    double bodyRoll = 0.0;               // torso rotation about z
    double headPitch = 0.0;              // positive lifts the nose
    double tailPitch = 0.0;
    double earAngle = 0.0;               // both ears about their x axis
    double earClock = 0.0;               // the state timer; drives the ear flick
    std::array<double, 4> hipAngles{};   // upper leg about x
    std::array<double, 4> kneeAngles{};  // lower leg about x relative to the upper leg
    std::array<double, 4> legFractions{};  // 0..1 in each leg's step cycle
    std::array<Vec3, 4> footTargets{};   // model frame
    bool operator==(const CreaturePose&) const = default;
};

// A joint: its origin and unit axes. It maps a point p of its own frame to
// origin + p.x * xAxis + p.y * yAxis + p.z * zAxis.
struct JointFrame {
    Vec3 origin;
    Vec3 xAxis{1.0, 0.0, 0.0};
    Vec3 yAxis{0.0, 1.0, 0.0};
    Vec3 zAxis{0.0, 0.0, 1.0};
    Vec3 map(const Vec3& point) const { return origin + xAxis * point.x + yAxis * point.y + zAxis * point.z; }
    bool operator==(const JointFrame&) const = default;
};

// Joints: 0 torso, 1 head, 2 left ear, 3 right ear, 4 tail, then for each leg 0..3 its
// upper (5, 7, 9, 11) and lower (6, 8, 10, 12) segment.
constexpr std::size_t creatureJointCount = 13;
// World lengths are model lengths times this.
constexpr double creatureScale = 0.72;
// Hurt volume regions, held in a volume's ownerId: torso, head, then 2 + leg number.
constexpr int32_t torsoHurtRegion = 0;
constexpr int32_t headHurtRegion = 1;
constexpr int32_t firstLegHurtRegion = 2;

// Gait (walk, trot, gallop blended by speed), body bob, the state's overrides, the fall
// into death and the leg angles that put each foot on its target. Double precision.
void applyCreatureStatePose(CreaturePose& pose, const WildlifeAnimal& animal);

// The posed joints in the model frame at rest scale.
void creatureSkeleton(std::array<JointFrame, creatureJointCount>& frames, const WildlifeAnimal& animal);

// The coyote's ten hurt volumes in world coordinates (torso, head, then thigh and shin of
// legs 0..3), partId 0, ownerId the body region; empty for any other kind.
std::vector<Collider> posedCreatureMesh(const WildlifeAnimal& animal);

// Appends one box carried by a world-placed joint: the rest-frame centre, taken relative
// to the joint's rest point, and the half extents are scaled by creatureScale.
void addJointHurtVolume(std::vector<Collider>& volumes, const JointFrame& worldJoint, const Vec3& jointRestPoint,
                        int32_t region, const Vec3& restCentre, const Vec3& restHalfExtents);

}  // namespace korvale

namespace korvale::detail {

// The two-bone solve of one leg (0..3) toward a foot target in the model frame, for a
// torso at bodyOffset rolled by bodyRoll. The distance from hip to foot is held within
// the leg's reach, 0.0001 m short of either end.
void solveCreatureLeg(int leg, const Vec3& footTarget, const Vec3& bodyOffset, double bodyRoll, double& hipAngle,
                      double& kneeAngle);

// Rest-frame offsets of one leg: hip point (from the torso), knee (from the hip) and foot
// (from the knee).
struct CreatureLegRest {
    Vec3 hip;
    Vec3 knee;
    Vec3 foot;
};
CreatureLegRest creatureLegRest(int leg);

}  // namespace korvale::detail
