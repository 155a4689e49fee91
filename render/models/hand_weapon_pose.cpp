#include "render/models/hand_weapon_pose.h"

// The weapon is placed relative to the posed eye point, turned about a pivot by the
// clamped look pitch, then pulled toward the shoulders until both hands can reach it
// (five passes, right hand then left), and only then are the arms re-posed onto it.
// The machete's slash and stab timing and reach come from the combat simulation's
// attack profile, so that the drawn blade meets what the simulation strikes.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "render/mesh/mesh_math.h"
#include "render/models/avatar_rig.h"
#include "render/models/bone_segment_matrix.h"
#include "render/models/character_pose.h"
#include "sim/characters/character_state.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using detail::add;
using detail::dot;
using detail::length;
using detail::scale;
using detail::sub;
using detail::transformPoint;

constexpr float pi = 3.14159265f;
constexpr Vector3 restEye{0.0f, 1.616f, -0.094f};
// The look pitch the weapon follows, radians either way.
constexpr float maxWeaponPitch = 1.45f;
// The blade point in the machete's frame.
constexpr Vector3 bladePoint{0.004f, 0.0f, -0.34f};
// The idle machete's blade point relative to the eye, where a slash starts and ends.
constexpr float idleBladeX = 0.2777456f;
constexpr float idleBladeY = 0.11082518f;
constexpr float idleBladeZ = -0.59208137f;

// a then b applied to a point is compose(b, a): column notation b · a.
Matrix compose(const Matrix& a, const Matrix& b) { return MatrixMultiply(b, a); }

Vector3 rotate(const Matrix& m, Vector3 v)
{
    return {m.m0 * v.x + m.m4 * v.y + m.m8 * v.z, m.m1 * v.x + m.m5 * v.y + m.m9 * v.z,
            m.m2 * v.x + m.m6 * v.y + m.m10 * v.z};
}

float smooth(float q)
{
    const float c = std::clamp(q, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

struct WeaponParameters {
    Vector3 position{};  // relative to the eye anchor
    float alpha = 0.0f;  // about x
    float beta = 0.0f;   // about y
    float rho = 0.0f;    // about z
};

Matrix weaponTurn(const WeaponParameters& w)
{
    return compose(compose(MatrixRotateX(w.alpha), MatrixRotateY(w.beta)), MatrixRotateZ(w.rho));
}

Vector3 restGripOf(int side) { return {0.317f * static_cast<float>(side), 0.782f, -0.002f}; }

int32_t upperArmOf(int side) { return side > 0 ? 9 : 5; }

float armReach(int32_t upperArm)
{
    const Vector3 shoulder = avatarJointRest(upperArm);
    const Vector3 elbow = avatarJointRest(upperArm + 1);
    const Vector3 wrist = avatarJointRest(upperArm + 2);
    return length(sub(elbow, shoulder)) + length(sub(wrist, elbow)) - 0.009f;
}

// The hand's skinning matrix: the rest grip carried onto the weapon's grip.
Matrix handMatrix(const Matrix& weapon, Vector3 grip, const Matrix& orientation, int side)
{
    const Vector3 restGrip = restGripOf(side);
    Matrix m = compose(weapon, MatrixTranslate(grip.x, grip.y, grip.z));
    m = compose(m, orientation);
    return compose(m, MatrixTranslate(-restGrip.x, -restGrip.y, -restGrip.z));
}

// The slash's blade point and angles at the stage boundaries; z of the cut's end and
// the follow-through's start is the attack's reach.
struct SlashKey {
    float alpha, beta, x, y, z, rho;
};

SlashKey mix(const SlashKey& a, const SlashKey& b, float u)
{
    return {a.alpha + (b.alpha - a.alpha) * u, a.beta + (b.beta - a.beta) * u, a.x + (b.x - a.x) * u,
            a.y + (b.y - a.y) * u,             a.z + (b.z - a.z) * u,          a.rho + (b.rho - a.rho) * u};
}

// The weapon position from the blade point it puts there.
WeaponParameters fromBladePoint(const SlashKey& k)
{
    WeaponParameters w;
    w.alpha = k.alpha;
    w.beta = k.beta;
    w.rho = k.rho;
    w.position = sub(Vector3{k.x, k.y, k.z}, rotate(weaponTurn(w), bladePoint));
    return w;
}

WeaponParameters slash(float t)
{
    const MeleeAttackProfile profile = meleeAttackProfile(false);
    const float windup = profile.hitTime / profile.duration;
    const float reach = profile.reach;
    const SlashKey idle{1.04f, -0.1f, idleBladeX, idleBladeY, idleBladeZ, -0.3f};
    const SlashKey raised{1.3f, -0.55f, 0.48f, 0.2f, -0.48f, -0.55f};
    const SlashKey cut{0.25f, 0.18f, 0.0f, 0.0f, -reach, -0.65f};
    const SlashKey through{-0.6f, 0.55f, -0.39f, -0.25f, -0.59f, 0.3f};
    const float raiseEnd = 0.54f * windup;
    const float throughEnd = windup + 0.2f;
    if (t < raiseEnd) {
        return fromBladePoint(mix(idle, raised, smooth(t / raiseEnd)));
    }
    if (t < windup) {
        return fromBladePoint(mix(raised, cut, smooth((t - raiseEnd) / (windup - raiseEnd))));
    }
    if (t < throughEnd) {
        return fromBladePoint(mix(cut, through, smooth((t - windup) / 0.2f)));
    }
    return fromBladePoint(mix(through, idle, smooth((t - throughEnd) / (1.0f - throughEnd))));
}

// The stab lunges the blade point out to the attack's reach and leans the upper body
// into it; lean is the lunge fraction.
WeaponParameters stab(float t, float& lean)
{
    const MeleeAttackProfile profile = meleeAttackProfile(true);
    const float windup = profile.hitTime / profile.duration;
    const float reach = profile.reach;
    const float g = smooth((t - 0.4f * windup) / (0.6f * windup))
                    * (1.0f - smooth((t - windup - 0.11f) / (1.0f - windup - 0.11f)));
    const float z0 = idleBladeZ + 0.065f * smooth(t / (0.4f * windup));
    lean = g;
    return fromBladePoint({1.04f - 0.87f * g, -0.1f + 0.4f * g, 0.2927456f * (1.0f - g), idleBladeY * (1.0f - g),
                           z0 + (-reach - z0) * g, -0.3f + 1.35f * g});
}

// Moves the upper body's matrices forward (model -z) by the lean of a stab.
void leanIntoStab(PosedSkeleton& skeleton, float g)
{
    for (std::size_t j = 1; j <= 12; ++j) {
        const float k = j == 1 ? 0.025f : j == 3 ? 0.045f : j == 4 ? 0.015f : 0.075f;
        skeleton.joints[j].m14 -= k * g;
    }
}

WeaponParameters shotgun(const CombatState& combat, float t, HandWeaponPose& pose)
{
    WeaponParameters w;
    w.position = combat.aiming ? Vector3{0.075f, -0.105f, -0.28f} : Vector3{0.14f, -0.23f, -0.25f};
    if (combat.phase == CombatPhase::Shot) {
        // Recoil that decays over the phase.
        const float g = std::sin((1.0f - t) * pi / 2.0f);
        w.position.z += 0.07f * g;
        w.alpha = 0.065f * g;
    } else if (combat.phase == CombatPhase::Pump) {
        const float s = std::sin(pi * t);
        w.position.y -= 0.025f * s;
        w.rho = 0.06f * s;
        pose.pumpTravel = 0.095f * s;
    } else if (combat.phase == CombatPhase::Loading) {
        const float s = std::sin(pi * t);
        w.position.x += 0.1f * s;
        w.position.y -= 0.075f * s;
        w.alpha = 0.12f * s;
        w.rho = -0.58f * s;
        pose.shellInHand = t > 0.12f && t < 0.8f;
    }
    return w;
}

struct Grip {
    Vector3 point{};
    Matrix orientation = MatrixIdentity();
};

}  // namespace

void armReachIk(HandWeaponPose& pose, const Matrix& weapon, PosedSkeleton& skeleton, int side, Vector3 grip,
                const Matrix& orientation)
{
    const int32_t u = upperArmOf(side);
    const Vector3 restShoulder = avatarJointRest(u);
    const Vector3 restElbow = avatarJointRest(u + 1);
    const Vector3 restWrist = avatarJointRest(u + 2);
    Matrix hand = handMatrix(weapon, grip, orientation, side);
    const Vector3 shoulder = transformPoint(skeleton.joints[static_cast<std::size_t>(u)], restShoulder);
    Vector3 wrist = transformPoint(hand, restWrist);
    const float a = length(sub(restElbow, restShoulder));
    const float b = length(sub(restWrist, restElbow));

    const Vector3 toWrist = sub(wrist, shoulder);
    const float d = length(toWrist);
    const float r = std::clamp(d, 0.055f, a + b - 0.005f);
    const Vector3 e = d > 0.0f ? scale(toWrist, 1.0f / d) : toWrist;
    const Vector3 pole0{0.35f * static_cast<float>(side), -1.0f, -0.45f};
    Vector3 pole = sub(pole0, scale(e, dot(pole0, e)));
    const float poleLength = length(pole);
    if (poleLength > 0.0f) {
        pole = scale(pole, 1.0f / poleLength);
    }
    const float m = (r * r + a * a - b * b) / (2.0f * r);
    const Vector3 elbow = add(add(shoulder, scale(e, m)), scale(pole, std::sqrt(std::max(a * a - m * m, 0.0f))));
    if (d > r) {
        const Vector3 pull = scale(e, r - d);
        wrist = add(wrist, pull);
        hand.m12 += pull.x;
        hand.m13 += pull.y;
        hand.m14 += pull.z;
    }
    skeleton.joints[static_cast<std::size_t>(u)] = boneSegmentMatrix(restShoulder, restElbow, shoulder, elbow);
    skeleton.joints[static_cast<std::size_t>(u + 1)] = boneSegmentMatrix(restElbow, restWrist, elbow, wrist);
    skeleton.joints[static_cast<std::size_t>(u + 2)] = hand;
    skeleton.joints[static_cast<std::size_t>(u + 3)] = hand;
    pose.reachShortfall = std::max({pose.reachShortfall, d - r, 0.0f});
}

void computeHandWeaponPose(HandWeaponPose& pose, PosedSkeleton& skeleton, const CharacterState& state, bool seated,
                           float pitch)
{
    pose = HandWeaponPose{};
    const CombatState& combat = state.combat;
    const bool upright = state.posture == Posture::Standing || state.posture == Posture::Crouching;
    const bool isShotgun = combat.weaponKind == kindValue(ItemKind::PumpShotgun);
    if (seated || !upright || (combat.weaponKind != kindValue(ItemKind::Machete) && !isShotgun)) {
        return;
    }
    pose.handsClosed = true;
    const float t =
        combat.phaseDuration > 0.0001f ? std::clamp(combat.phaseTime / combat.phaseDuration, 0.0f, 1.0f) : 0.0f;

    const Vector3 eye = transformPoint(skeleton.joints[4], restEye);
    const Vector3 pivot = isShotgun ? Vector3{eye.x, eye.y - 0.21f, eye.z + 0.04f} : eye;

    WeaponParameters w;
    if (isShotgun) {
        w = shotgun(combat, t, pose);
    } else if (combat.phase == CombatPhase::Slash) {
        w = slash(t);
    } else if (combat.phase == CombatPhase::Stab) {
        float lean = 0.0f;
        w = stab(t, lean);
        leanIntoStab(skeleton, lean);
    } else {
        w.position = {0.24f, -0.18f, -0.42f};
        w.alpha = 1.04f;
        w.beta = -0.1f;
        w.rho = -0.3f;
    }

    const Matrix look = MatrixRotateX(std::clamp(pitch, -maxWeaponPitch, maxWeaponPitch));
    Vector3 translation = add(pivot, rotate(look, sub(add(eye, w.position), pivot)));
    Matrix weapon = compose(look, weaponTurn(w));
    weapon.m12 = translation.x;
    weapon.m13 = translation.y;
    weapon.m14 = translation.z;

    Grip grips[2];
    grips[0].point = isShotgun ? Vector3{0.026f, -0.039f, 0.15f} : Vector3{0.026f, 0.0f, 0.247f};
    grips[0].orientation = MatrixRotateX(isShotgun ? 1.8f : pi / 2.0f);
    const int handCount = isShotgun ? 2 : 1;
    if (isShotgun) {
        grips[1].point = {-0.012f, -0.048f, pose.pumpTravel - 0.215f};
        grips[1].orientation = MatrixRotateZ(pi / 2.0f);
        if (combat.phase == CombatPhase::Loading) {
            // The left hand fetches a shell from below and feeds it in.
            const float s = std::sin(pi * t);
            grips[1].point.x -= 0.098f * s;
            grips[1].point.y -= 0.062f * s;
            grips[1].point.z += (-0.015f - grips[1].point.z) * s;
            grips[1].orientation = compose(MatrixRotateZ(pi / 2.0f), MatrixRotateX(0.5f * s));
        }
    }

    // Pull the weapon in until every hand can reach its grip.
    for (int pass = 0; pass < 5; ++pass) {
        for (int h = 0; h < handCount; ++h) {
            const int side = h == 0 ? 1 : -1;
            const int32_t u = upperArmOf(side);
            const Vector3 restWrist = avatarJointRest(u + 2);
            const Vector3 target = transformPoint(
                weapon, add(grips[h].point, rotate(grips[h].orientation, sub(restWrist, restGripOf(side)))));
            const Vector3 shoulder = transformPoint(skeleton.joints[static_cast<std::size_t>(u)], avatarJointRest(u));
            const float reach = armReach(u);
            const Vector3 toTarget = sub(target, shoulder);
            const float distance = length(toTarget);
            if (distance > reach) {
                translation = add(translation, scale(toTarget, (reach - distance) / distance));
                weapon.m12 = translation.x;
                weapon.m13 = translation.y;
                weapon.m14 = translation.z;
            }
        }
    }

    for (int h = 0; h < handCount; ++h) {
        armReachIk(pose, weapon, skeleton, h == 0 ? 1 : -1, grips[h].point, grips[h].orientation);
    }
    pose.weapon = weapon;
    if (isShotgun) {
        const Vector3 foreEnd = add(grips[1].point, Vector3{0.035f, 0.025f, 0.0f});
        pose.foreEnd =
            compose(compose(weapon, MatrixTranslate(foreEnd.x, foreEnd.y, foreEnd.z)), MatrixRotateX(pi / 2.0f));
    }
}

}  // namespace korvale
