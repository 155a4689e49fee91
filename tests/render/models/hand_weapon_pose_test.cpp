/*
 * Checks how a figure holds a machete or shotgun: where the weapon sits, and how the arms are bent
 * to reach it. Each test builds a character state, poses a skeleton from it and lets
 * computeHandWeaponPose fill in the weapon pose and rewrite the arm joints of that skeleton. The
 * weapon follows the eye and the pitch, is pulled back when the arms are too short, and any gap
 * left over is reported as reachShortfall. A copy of the skeleton from before the call supplies
 * the shoulders and the eye to measure from.
 */
#include "render/models/hand_weapon_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/avatar_rig.h"
#include "render/models/character_pose.h"
#include "sim/characters/character_state.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using detail::add;
using detail::length;
using detail::sub;
using detail::transformPoint;

// Eye position in the rest pose. It has to go through joint 4 to give the eye of a posed figure,
// while bladePoint is given in the weapon's own frame and goes through the weapon matrix.
constexpr Vector3 restEye{0.0f, 1.616f, -0.094f};
constexpr Vector3 bladePoint{0.004f, 0.0f, -0.34f};
constexpr float pi = 3.14159265f;

// Progress is a fraction of the phase, so 0.3 of the 0.7 duration gives a phaseTime of 0.21. In
// Idle the duration is zero, and progress then has no effect.
CharacterState armed(int32_t kind, CombatPhase phase = CombatPhase::Idle, float progress = 0.0f)
{
    CharacterState state;
    state.combat.weaponKind = kind;
    state.combat.phase = phase;
    state.combat.phaseDuration = phase == CombatPhase::Idle ? 0.0f : 0.7f;
    state.combat.phaseTime = progress * state.combat.phaseDuration;
    return state;
}

PosedSkeleton posed(const CharacterState& state)
{
    PosedSkeleton skeleton;
    poseCharacter(skeleton, state, false, 0, nullptr, 0.0f, 0.0f);
    return skeleton;
}

// Keeps the skeleton both as the weapon code left it and as it was handed in, since the call
// overwrites its input.
struct Result {
    HandWeaponPose pose;
    PosedSkeleton skeleton;
    PosedSkeleton before;
};

Result hold(const CharacterState& state, float pitch = 0.0f, bool seated = false, Vector3 headShift = {})
{
    Result r;
    r.skeleton = posed(state);
    // Moving joint 4 alone shifts the eye that the weapon follows and leaves the shoulders where
    // they were, which is how a test puts the weapon out of reach.
    r.skeleton.joints[4] = MatrixMultiply(r.skeleton.joints[4], MatrixTranslate(headShift.x, headShift.y,
                                                                                headShift.z));
    // The copy comes after the head shift and before the weapon call, so differences between the
    // two skeletons are the work of computeHandWeaponPose alone.
    r.before = r.skeleton;
    computeHandWeaponPose(r.pose, r.skeleton, state, seated, pitch);
    return r;
}

// Compares bits, with no tolerance; even 0.0 and -0.0 count as different. It suits matrices that
// must be left untouched or come from identical inputs; use expectNearMatrix for results reached
// by different arithmetic.
bool sameMatrix(const Matrix& a, const Matrix& b) { return std::memcmp(&a, &b, sizeof(Matrix)) == 0; }

void expectNearMatrix(const Matrix& a, const Matrix& b, float tolerance)
{
    // Steps through the matrix as 16 consecutive floats, which relies on m0 being its first member
    // and on there being no padding.
    const float* x = &a.m0;
    const float* y = &b.m0;
    float worst = 0.0f;
    for (int k = 0; k < 16; ++k) {
        worst = std::fmax(worst, std::fabs(x[k] - y[k]));
    }
    EXPECT_LE(worst, tolerance);
}

Vector3 origin(const Matrix& m) { return {m.m12, m.m13, m.m14}; }

// The point of the weapon's frame in the model frame.
Vector3 onWeapon(const HandWeaponPose& pose, Vector3 p) { return transformPoint(pose.weapon, p); }

TEST(HandWeaponPose, OnlyStandingOrCrouchingFiguresHoldTheirWeapon)
{
    struct Case { const char* name; int32_t kind; Posture posture; bool seated; bool holds; };
    const Case cases[] = {
        {"machete standing", kindValue(ItemKind::Machete), Posture::Standing, false, true},
        {"shotgun crouching", kindValue(ItemKind::PumpShotgun), Posture::Crouching, false, true},
        {"seated", kindValue(ItemKind::Machete), Posture::Standing, true, false},
        {"crawling", kindValue(ItemKind::PumpShotgun), Posture::Crawling, false, false},
        {"prone", kindValue(ItemKind::Machete), Posture::Prone, false, false},
        {"sitting", kindValue(ItemKind::Machete), Posture::Sitting, false, false},
        {"unarmed", kindValue(ItemKind::Empty), Posture::Standing, false, false},
        {"cash register", kindValue(ItemKind::CashRegister), Posture::Standing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterState state = armed(c.kind);
        state.posture = c.posture;
        const Result r = hold(state, 0.0f, c.seated);
        EXPECT_EQ(r.pose.handsClosed, c.holds);
        // The weapon matrix is the identity exactly when nothing is held, so a held weapon must
        // have moved away from it.
        EXPECT_EQ(sameMatrix(r.pose.weapon, MatrixIdentity()), !c.holds);
        EXPECT_TRUE(sameMatrix(r.pose.foreEnd, MatrixIdentity()) || c.kind == kindValue(ItemKind::PumpShotgun));
        if (!c.holds) {
            // A figure that holds nothing must keep its skeleton byte for byte, so that the arms
            // stay as the character pose left them.
            EXPECT_EQ(std::memcmp(&r.skeleton, &r.before, sizeof(PosedSkeleton)), 0);
            EXPECT_EQ(r.pose.reachShortfall, 0.0f);
            EXPECT_EQ(r.pose.pumpTravel, 0.0f);
        }
    }
}

TEST(HandWeaponPose, SlashLoopsFromIdleToIdleAndStrikesAtTheAttackReach)
{
    const Result idle = hold(armed(kindValue(ItemKind::Machete)));
    const Result start = hold(armed(kindValue(ItemKind::Machete), CombatPhase::Slash, 0.0f));
    const Result end = hold(armed(kindValue(ItemKind::Machete), CombatPhase::Slash, 1.0f));
    // Both ends of the slash must meet the idle pose, otherwise the weapon would jump when the
    // phase begins or ends. The check at progress 0.3 shows that there is movement in between.
    expectNearMatrix(start.pose.weapon, idle.pose.weapon, 2e-5f);
    expectNearMatrix(end.pose.weapon, idle.pose.weapon, 2e-5f);
    EXPECT_FALSE(
        sameMatrix(hold(armed(kindValue(ItemKind::Machete), CombatPhase::Slash, 0.3f)).pose.weapon, idle.pose.weapon));

    struct Case { CombatPhase phase; bool stab; };
    for (const Case c : {Case{CombatPhase::Slash, false}, Case{CombatPhase::Stab, true}}) {
        SCOPED_TRACE(c.stab);
        const MeleeAttackProfile profile = meleeAttackProfile(c.stab);
        CharacterState state = armed(kindValue(ItemKind::Machete), c.phase);
        // Replaces the 0.7 set by armed() with the profile's own duration, so that hitTime falls
        // at the right fraction of the swing.
        state.combat.phaseDuration = profile.duration;
        state.combat.phaseTime = profile.hitTime;
        const Result strike = hold(state);
        const Vector3 eye = transformPoint(strike.before.joints[4], restEye);
        const Vector3 blade = sub(onWeapon(strike.pose, bladePoint), eye);
        // Forward is -z, so at the moment of the hit the blade point lies the attack's full reach
        // ahead of the eye.
        EXPECT_NEAR(blade.z, -profile.reach, 1e-4f);
        EXPECT_EQ(strike.pose.reachShortfall, 0.0f);
    }
}

TEST(HandWeaponPose, WeaponStopsFollowingThePitchBeyondItsLimit)
{
    for (const int32_t kind : {kindValue(ItemKind::Machete), kindValue(ItemKind::PumpShotgun)}) {
        SCOPED_TRACE(kind);
        const Result level = hold(armed(kind), 0.0f);
        const Result up = hold(armed(kind), 1.0f);
        const Result limit = hold(armed(kind), 1.45f);
        const Result beyond = hold(armed(kind), 2.5f);
        const Result down = hold(armed(kind), -1.45f);
        const Result below = hold(armed(kind), -3.0f);
        EXPECT_GT(origin(up.pose.weapon).y, origin(level.pose.weapon).y);
        // Exact equality works because pitch is limited to the same value in both calls: 1.45 and
        // 2.5 give one result. The comparison with pitch 1.0 shows that the weapon still turns
        // below the limit.
        EXPECT_TRUE(sameMatrix(limit.pose.weapon, beyond.pose.weapon));
        EXPECT_TRUE(sameMatrix(down.pose.weapon, below.pose.weapon));
        EXPECT_FALSE(sameMatrix(limit.pose.weapon, up.pose.weapon));
    }
}

// Wrist target of one hand on the weapon, as the reach correction measures it.
float wristDistance(const Result& r, int side, Vector3 grip, const Matrix& orientation)
{
    // Each arm is a run of joints starting at the shoulder: 9 to 12 on the right, 5 to 8 on the
    // left. So u + 1 is the elbow, u + 2 the wrist and u + 3 the hand.
    const int32_t u = side > 0 ? 9 : 5;
    const Vector3 restGrip{0.317f * static_cast<float>(side), 0.782f, -0.002f};
    // Offset from the palm's grip point to the wrist at rest. It is turned by the hand's
    // orientation and added to the grip on the weapon, because the arm has to bring the wrist, not
    // the palm, to its target.
    const Vector3 local = sub(avatarJointRest(u + 2), restGrip);
    const Vector3 turned{orientation.m0 * local.x + orientation.m4 * local.y + orientation.m8 * local.z,
                         orientation.m1 * local.x + orientation.m5 * local.y + orientation.m9 * local.z,
                         orientation.m2 * local.x + orientation.m6 * local.y + orientation.m10 * local.z};
    const Vector3 target = onWeapon(r.pose, add(grip, turned));
    const Vector3 shoulder = transformPoint(r.before.joints[static_cast<std::size_t>(u)], avatarJointRest(u));
    return length(sub(target, shoulder));
}

float armReach(int32_t u)
{
    // Upper arm plus forearm, the length of a fully straight arm. The limits below stay slightly
    // under it, so the elbow keeps a bend.
    return length(sub(avatarJointRest(u + 1), avatarJointRest(u)))
           + length(sub(avatarJointRest(u + 2), avatarJointRest(u + 1)));
}

TEST(HandWeaponPose, WeaponOutOfReachIsPulledInAndTheHandsGripIt)
{
    // The eye anchor far ahead of the body: the weapon must come back to the arms.
    const Result machete = hold(armed(kindValue(ItemKind::Machete)), 0.0f, false, {0.0f, 0.2f, -1.2f});
    // Near rather than at most: the weapon is pulled in just until the wrist is 0.009 short of a
    // straight arm, and no further.
    EXPECT_NEAR(wristDistance(machete, 1, {0.026f, 0.0f, 0.247f}, MatrixRotateX(pi / 2.0f)), armReach(9) - 0.009f,
                1e-4f);
    EXPECT_EQ(machete.pose.reachShortfall, 0.0f);
    const Vector3 grip = onWeapon(machete.pose, {0.026f, 0.0f, 0.247f});
    const Vector3 held = transformPoint(machete.skeleton.joints[12], {0.317f, 0.782f, -0.002f});
    // The same grip point is reached along two paths, through the weapon matrix and through hand
    // joint 12. They coincide only if the arm really arrives at the weapon.
    EXPECT_LT(length(sub(grip, held)), 1e-4f);
    // The forearm meets the hand at the wrist.
    EXPECT_LT(length(sub(transformPoint(machete.skeleton.joints[10], avatarJointRest(11)),
                         transformPoint(machete.skeleton.joints[11], avatarJointRest(11)))),
              1e-4f);

    const Result shotgun = hold(armed(kindValue(ItemKind::PumpShotgun)), 0.0f, false, {0.0f, 0.0f, -1.0f});
    // Only an upper bound here, because a pull made for one hand can bring the other well inside
    // its own limit.
    EXPECT_LE(wristDistance(shotgun, 1, {0.026f, -0.039f, 0.15f}, MatrixRotateX(1.8f)), armReach(9) - 0.009f + 1e-4f);
    EXPECT_LE(wristDistance(shotgun, -1, {-0.012f, -0.048f, -0.215f}, MatrixRotateZ(pi / 2.0f)),
              armReach(5) - 0.009f + 1e-4f);
    EXPECT_EQ(shotgun.pose.reachShortfall, 0.0f);

    // A left shoulder torn far away: the last pull serves the left hand, and the right
    // is left at its reach limit with the gap stored.
    CharacterState state = armed(kindValue(ItemKind::PumpShotgun));
    PosedSkeleton skeleton = posed(state);
    // hold() can shift only the head joint, so this case moves the left shoulder by hand and calls
    // computeHandWeaponPose itself.
    skeleton.joints[5] = MatrixMultiply(skeleton.joints[5], MatrixTranslate(-2.0f, 0.0f, 0.0f));
    const PosedSkeleton before = skeleton;
    HandWeaponPose pose;
    computeHandWeaponPose(pose, skeleton, state, false, 0.0f);
    const Vector3 leftShoulder = transformPoint(before.joints[5], avatarJointRest(5));
    const Vector3 leftWrist = transformPoint(skeleton.joints[7], avatarJointRest(7));
    EXPECT_LE(length(sub(leftWrist, leftShoulder)), armReach(5) - 0.009f + 1e-4f);
    const Vector3 rightShoulder = transformPoint(before.joints[9], avatarJointRest(9));
    const Vector3 rightWrist = transformPoint(skeleton.joints[11], avatarJointRest(11));
    // The arm itself stops 0.005 short of straight, a little beyond the 0.009 that the weapon pull
    // aims for. Since the right wrist cannot get to its target, it rests at this limit.
    EXPECT_NEAR(length(sub(rightWrist, rightShoulder)), armReach(9) - 0.005f, 1e-4f);
    EXPECT_GT(pose.reachShortfall, 0.1f);
}

TEST(HandWeaponPose, ForeEndSlidesBackAtMidPumpAndReturns)
{
    struct Case { float progress; float travel; };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 0.095f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.progress);
        const Result r = hold(armed(kindValue(ItemKind::PumpShotgun), CombatPhase::Pump, c.progress));
        EXPECT_NEAR(r.pose.pumpTravel, c.travel, 1e-6f);
        // The fore-end in the weapon's frame: beside the left grip, slid back (+z) by the travel.
        const Vector3 local = transformPoint(MatrixInvert(r.pose.weapon), origin(r.pose.foreEnd));
        EXPECT_NEAR(local.x, 0.023f, 1e-5f);
        EXPECT_NEAR(local.y, -0.023f, 1e-5f);
        // At mid pump the fore-end is at 0.095 - 0.215 = -0.12; at both ends of the phase it is
        // back at -0.215, the z of the left grip.
        EXPECT_NEAR(local.z, c.travel - 0.215f, 1e-5f);
        EXPECT_FALSE(r.pose.shellInHand);
    }
    // A shell is held only through the middle of a reload.
    for (const float progress : {0.1f, 0.5f, 0.85f}) {
        // The bounds are 0.12 and 0.8, so of the three samples only 0.5 shows a shell.
        EXPECT_EQ(hold(armed(kindValue(ItemKind::PumpShotgun), CombatPhase::Loading, progress)).pose.shellInHand,
                  progress > 0.12f && progress < 0.8f);
    }
}

}  // namespace
}  // namespace korvale
