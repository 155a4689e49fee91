/*
 * Computes a raider's skeleton for one moment from its state alone, remembering nothing between
 * frames. poseRaider has runCycle write the living pose, lets collapse pull it towards the fallen
 * one when the raider is dead, then walks the joints from parent to child into the output.
 * raiderMacheteRest reads joint 12 of that result, so it needs a skeleton that has already been
 * posed.
 */
#include "render/models/raider_pose.h"

// Three angles per joint (about x, y, z) from the run cycle, then the breath, then
// the collapse blended in by smoothsteps of the time since death; forward kinematics
// turns them into skinning matrices about each joint's rest origin.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "gfx/math.h"
#include "render/models/avatar_rig.h"
#include "render/models/character_pose.h"
#include "sim/creatures/bandit.h"

namespace korvale {
namespace {

constexpr float pi = 3.14159265f;
// Ground speed of a full run cycle, m/s.
constexpr float fullRunSpeed = 4.6f;

// Radians. The zero defaults matter: joints that no step writes, such as 8 and 12, keep their rest
// turn and simply follow their parent.
struct Angles {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

using PoseAngles = std::array<Angles, avatarJointCount>;

// Column notation a · b.
Matrix compose(const Matrix& a, const Matrix& b) { return MatrixMultiply(b, a); }

float smoothStep(float u)
{
    // The clamp lets callers pass raw time ratios: before the start gives 0, past the end 1, and a
    // quarter of the way about 0.156.
    const float c = std::clamp(u, 0.0f, 1.0f);
    return (3.0f - 2.0f * c) * c * c;
}

void runCycle(PoseAngles& a, float phi, float s)
{
    // The right side runs half a cycle behind the left. At s = 0 the swings vanish and only the
    // fixed offsets remain, such as the 0.37 elbow bend.
    const float phiR = phi + pi;
    // Zero for half the cycle, so the knee folds only while that leg swings through. The bend
    // peaks near phi = 2.84, at 1.03 radians for s = 1.
    const float c = std::max(0.0f, -std::cos(phi + 0.3f));
    const float cR = std::max(0.0f, -std::cos(phiR + 0.3f));
    a[0] = {0.0f, 0.045f * std::sin(phi) * s, 0.035f * std::sin(phi + 0.25f) * s};
    a[1] = {-0.13f * s, 0.08f * std::sin(phi) * s, -0.025f * std::sin(phi + 0.25f) * s};
    a[2] = {0.03f * std::sin(2.0f * phi) * s, -0.14f * std::sin(phi) * s, 0.025f * std::sin(phi) * s};
    a[4] = {0.03f * std::sin(2.0f * phi) * s, 0.03f * std::sin(phi) * s, -0.025f * std::sin(phi + 0.25f) * s};
    // Opposite in sign to the thigh on the same side, joint 13, so arm and leg counter-swing.
    a[5] = {-0.63f * std::sin(phi) * s, -0.08f, -(0.035f * std::sin(2.0f * phi) * s + 0.1f)};
    a[6] = {(0.1f * std::sin(phi + 0.6f) + 0.25f) * s + 0.37f, 0.0f, 0.0f};
    a[7] = {0.0f, 0.0f, -0.11f};
    // The right arm swings less than the left.
    a[9] = {-0.48f * std::sin(phiR) * s, 0.08f, 0.035f * std::sin(2.0f * phi) * s + 0.1f};
    a[10] = {(0.1f * std::sin(phiR + 0.6f) + 0.25f) * s + 0.37f, 0.0f, 0.0f};
    a[11] = {0.0f, 0.0f, 0.11f};
    a[13] = {0.66f * std::sin(phi) * s, 0.0f, -0.035f};
    a[14] = {-(0.95f * c * c + 0.08f) * s, 0.0f, 0.0f};
    a[15] = {(-0.18f * std::sin(phi) + 0.13f * c) * s, 0.0f, 0.0f};
    a[16] = {0.66f * std::sin(phiR) * s, 0.0f, 0.035f};
    a[17] = {-(0.95f * cR * cR + 0.08f) * s, 0.0f, 0.0f};
    a[18] = {(-0.18f * std::sin(phiR) + 0.13f * cR) * s, 0.0f, 0.0f};
}

float toward(float a, float g, float f) { return a + (g - a) * f; }

void blendJoint(Angles& a, const Angles& target, float f)
{
    a = {toward(a.x, target.x, f), toward(a.y, target.y, f), toward(a.z, target.z, f)};
}

void collapse(PoseAngles& a, float t, float sigma)
{
    // The stages overlap: fall runs from 0.18 to 0.85 s and settle from 0.72 to 1.27 s. Every
    // blend factor is 0 at t = 0, so the collapse starts from the pose the raider died in, without
    // a jump.
    const float fall = smoothStep((t - 0.18f) / 0.67f);
    const float settle = smoothStep((t - 0.72f) / 0.55f);
    const float s1 = smoothStep(t / 0.27f);
    const float s2 = smoothStep(t / 0.44f);
    const float s3 = smoothStep(t / 0.6f);
    blendJoint(a[0], {1.47f * fall, 0.12f * sigma * fall, 0.32f * sigma * fall}, s1);
    blendJoint(a[1], {-0.32f * (1.0f - fall) + 0.08f * settle, -0.12f * sigma * fall, 0.06f * sigma}, s1);
    blendJoint(a[2], {-0.12f * (1.0f - fall), 0.1f * sigma * fall, 0.1f * sigma * fall}, s1);
    blendJoint(a[3], {0.16f * fall, 0.0f, 0.12f * sigma * fall}, s1);
    blendJoint(a[4], {0.14f * fall, 0.16f * sigma * settle, 0.14f * sigma * settle}, s1);
    for (const float q : {-1.0f, 1.0f}) {
        // The side it falls to takes the full bend; the other leg and arm less.
        const float k = q == sigma ? 1.0f : 0.64f;
        const std::size_t thigh = q < 0.0f ? 13 : 16;
        const std::size_t arm = q < 0.0f ? 5 : 9;
        // The legs buckle first and then ease out: on the full side the thigh's target goes from
        // 0.95 to 0.45, and the knee's below from -1.7 to -0.83.
        blendJoint(a[thigh], {k * (0.95f * (1.0f - fall) + 0.45f * fall), 0.05f * q, 0.16f * q * fall}, s1);
        blendJoint(a[thigh + 1], {-k * (1.7f * (1.0f - fall) + 0.83f * fall), 0.0f, 0.0f}, s1);
        blendJoint(a[thigh + 2], {-0.12f * fall, 0.0f, 0.06f * q * fall}, s1);
        blendJoint(a[arm], {0.38f * k * fall - 0.18f, 0.12f * q, (0.31f * fall + 0.23f) * q}, s2);
        blendJoint(a[arm + 1], {0.1f * k * settle + 0.25f * (1.0f - settle), 0.0f, 0.1f * q * settle}, s3);
        blendJoint(a[arm + 2], {0.18f * settle, 0.0f, 0.18f * q * settle}, settle);
    }
    if (t > 0.78f && t < 1.35f) {
        // The landing bounce.
        const float d = 0.075f * std::exp(-9.0f * (t - 0.78f)) * std::sin(15.0f * (t - 0.78f));
        a[2].x += d;
        a[4].x += -0.7f * d;
    }
}

}  // namespace

PosedSkeleton& poseRaider(PosedSkeleton& out, const Bandit& raider, float time)
{
    const bool dead = raider.health <= 0.0f;
    // The speed at death keeps the stride at its last size, giving the collapse a matching pose to
    // start from.
    const float speed = dead ? raider.speedAtDeath : raider.speed;
    const float s = std::clamp(speed / fullRunSpeed, 0.0f, 1.0f);
    PoseAngles angles{};
    runCycle(angles, raider.gaitPhase, s);
    if (s < 0.01f) {
        // The variant offsets the phase so that standing raiders do not breathe in step.
        angles[2].x = 0.009f * std::sin(1.8f * time + static_cast<float>(raider.outfitVariant));
    }
    if (dead) {
        // The lowest bit of the id picks the side, so one raider falls the same way in every
        // frame: id 7 gives 1, id 8 gives -1.
        collapse(angles, raider.corpseAge, (raider.id & 1u) != 0 ? 1.0f : -1.0f);
    }

    std::array<Matrix, avatarJointCount> world{};
    out.joints.fill(MatrixIdentity());
    // A parent must have a lower index than its children, because its world matrix is read here
    // and would still be all zero otherwise.
    for (int32_t j = 0; j < static_cast<int32_t>(avatarJointCount); ++j) {
        const std::size_t index = static_cast<std::size_t>(j);
        const Angles& a = angles[index];
        // Turned about z first, then y, then x.
        const Matrix turn = compose(compose(MatrixRotateX(a.x), MatrixRotateY(a.y)), MatrixRotateZ(a.z));
        const Vector3 rest = avatarJointRest(j);
        const int32_t parent = avatarJointParent(j);
        if (parent < 0) {
            world[index] = compose(MatrixTranslate(rest.x, rest.y, rest.z), turn);
        } else {
            const Vector3 parentRest = avatarJointRest(parent);
            const Matrix offset =
                MatrixTranslate(rest.x - parentRest.x, rest.y - parentRest.y, rest.z - parentRest.z);
            world[index] = compose(compose(world[static_cast<std::size_t>(parent)], offset), turn);
        }
        // Moves a vertex from its rest place to the joint's origin before posing it. With no turns
        // the two translations cancel to the identity and the mesh stays as modelled.
        out.joints[index] = compose(world[index], MatrixTranslate(-rest.x, -rest.y, -rest.z));
    }
    return out;
}

HandWeaponPose raiderMacheteRest(const PosedSkeleton& skeleton)
{
    // Columns: the machete's x, y and z axes and origin in the rest hand's frame.
    Matrix rest{};
    rest.m0 = 0.98784876f;
    rest.m1 = -0.1455404f;
    rest.m2 = 0.054524142f;
    rest.m4 = 0.119114146f;
    rest.m5 = 0.48362604f;
    rest.m6 = -0.8671319f;
    rest.m8 = 0.09983342f;
    rest.m9 = 0.8630897f;
    rest.m10 = 0.4950853f;
    rest.m12 = 0.26665708f;
    rest.m13 = 0.5726009f;
    rest.m14 = -0.12570369f;
    rest.m15 = 1.0f;
    HandWeaponPose pose;
    // Joint 12 holds a skinning matrix, which expects rest-pose avatar coordinates. The constants
    // above therefore place the machete in that space, and with no turns the weapon matrix equals
    // them.
    pose.weapon = compose(skeleton.joints[12], rest);
    pose.handsClosed = true;
    return pose;
}

}  // namespace korvale
