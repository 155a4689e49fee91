/*
 * Computes one matrix per joint that carries points of the resting body to their place in the
 * posed body. poseCharacter collects joint angles from the clock, the posture and the stride, lets
 * an airborne stance replace some of them, and then walks the joint tree from the root outward.
 * For a seated driver, applyDriverHandPose afterwards replaces the arm matrices with a two-bone
 * reach to the wheel; it reads the pelvis and shoulder matrices, so the body must already be
 * posed. Nothing is kept between calls.
 */
#include "render/models/character_pose.h"

// Joint angles (a, b, c) turn a joint by Rx(a) * Ry(b) * Rz(c) about its own rest
// position; forward kinematics runs once in joint order, each global transform being
// its parent's times the local one. Everything is single precision in written order
// so that the camera and every query see the same body as the drawn mesh.

#include <algorithm>
#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/bone_segment_matrix.h"
#include "render/models/driver_controls_pose.h"
#include "sim/characters/character_state.h"

namespace korvale {
namespace {

using detail::add;
using detail::cross;
using detail::dot;
using detail::length;
using detail::normalizedOrZero;
using detail::scale;
using detail::sub;
using detail::transformPoint;

// Radians. Zero is the rest pose, so a joint that no posture mentions stays as modelled. A
// positive a swings a hanging limb toward -z, the way the figure faces; a negative a tips an
// upright torso that way.
struct Angles {
    float a = 0.0f, b = 0.0f, c = 0.0f;
};

// Row-major 3 x 3 rotation and a translation.
struct Affine {
    float r[3][3];
    // Where the joint itself ends up, not yet the offset that a rest-pose point needs; the end of
    // the joint loop in poseCharacter converts it.
    Vector3 t;
};

// out must be a different array from both inputs, because it is written while they are still being
// read.
void multiply(const float left[3][3], const float right[3][3], float out[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = left[i][0] * right[0][j] + left[i][1] * right[1][j] + left[i][2] * right[2][j];
        }
    }
}

Vector3 rotate(const float r[3][3], Vector3 v)
{
    return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
            r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}

// A vector is turned by c first, then b, then a.
void rotationOf(const Angles& angles, float out[3][3])
{
    const float ca = std::cos(angles.a), sa = std::sin(angles.a);
    const float cb = std::cos(angles.b), sb = std::sin(angles.b);
    const float cc = std::cos(angles.c), sc = std::sin(angles.c);
    const float rx[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, ca, -sa}, {0.0f, sa, ca}};
    const float ry[3][3] = {{cb, 0.0f, sb}, {0.0f, 1.0f, 0.0f}, {-sb, 0.0f, cb}};
    const float rz[3][3] = {{cc, -sc, 0.0f}, {sc, cc, 0.0f}, {0.0f, 0.0f, 1.0f}};
    float ryz[3][3];
    multiply(ry, rz, ryz);
    multiply(rx, ryz, out);
}

Matrix toMatrix(const float r[3][3], Vector3 t)
{
    // The Matrix fields count down the columns, so r[0][1] goes to m4 and not m1; mixing them up
    // would invert every rotation. The bottom row's zeros come from the initialiser.
    Matrix m{};
    m.m0 = r[0][0];
    m.m4 = r[0][1];
    m.m8 = r[0][2];
    m.m1 = r[1][0];
    m.m5 = r[1][1];
    m.m9 = r[1][2];
    m.m2 = r[2][0];
    m.m6 = r[2][1];
    m.m10 = r[2][2];
    m.m12 = t.x;
    m.m13 = t.y;
    m.m14 = t.z;
    m.m15 = 1.0f;
    return m;
}

Vector3 toFloat(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Joints of one limb are numbered consecutively; applyDriverHandPose reaches elbow, wrist and hand
// as shoulder + 1, + 2 and + 3.
constexpr int pelvis = 0, spine = 1, chest = 2, neck = 3, head = 4;
constexpr int leftShoulder = 5, leftElbow = 6, leftHand = 8;
constexpr int rightShoulder = 9, rightElbow = 10, rightHand = 12;
constexpr int leftHip = 13, leftKnee = 14, leftAnkle = 15;
constexpr int rightHip = 16, rightKnee = 17, rightAnkle = 18;

// Posture terms by the effective posture; unlisted angles keep the idle terms.
void setPostureTerms(int posture, bool seated, int seatLegStyle, const CharacterState& state, Angles* j,
                     Vector3& root)
{
    const float s = std::sin(state.stridePhase);
    // Stride strength from 0 to 1. Walking at speed 1.25 gives 0.5 and half the swing; standing
    // still gives 0, so the phase then has no effect.
    const float o = std::clamp(state.groundSpeed / (state.running ? 5.5f : 2.5f), 0.0f, 1.0f);
    // Peaks twice per stride, when the legs pass each other, and lifts the root by up to 0.025 in
    // posture 0.
    const float w = std::fabs(std::cos(state.stridePhase));
    switch (posture) {
    case 0: {
        const float hipSwing = state.running ? 0.74f : 0.42f;
        const float kneeBend = state.running ? 1.15f : 0.62f;
        const float armSwing = state.running ? 0.72f : 0.32f;
        const float elbowBend = state.running ? 0.95f : 0.12f;
        j[leftHip].a = hipSwing * s * o;
        j[rightHip].a = -hipSwing * s * o;
        // Only the leg swung back bends its knee. Walking at full strength with s = 1, the left
        // hip is at 0.42 with a straight knee, the right hip at -0.42 with its knee at -0.62. Each
        // arm swings against the leg on its own side.
        j[leftKnee].a = kneeBend * o * std::min(s, 0.0f);
        j[rightKnee].a = kneeBend * o * std::min(-s, 0.0f);
        j[leftShoulder].a = -armSwing * s * o;
        j[rightShoulder].a = armSwing * s * o;
        j[leftElbow].a = elbowBend;
        j[rightElbow].a = elbowBend;
        j[spine].a = state.running ? -0.08f * o : 0.0f;
        j[chest].b = 0.04f * s * o;
        root = {0.0f, 0.025f * o * w, 0.0f};
        break;
    }
    case 1:
        // Spine and chest lean forward by 0.79 together and the neck turns back 0.67, leaving the
        // head nearly level. Setting chest.a also replaces the breathing term from poseCharacter.
        j[spine].a = -0.62f;
        j[chest].a = -0.17f;
        j[neck].a = 0.67f;
        // Hip, knee and ankle add up to 0 at rest (1.42 - 2.55 + 1.13), which keeps the foot
        // level; a change to one needs a change to another.
        j[leftHip].a = 1.42f + 0.2f * s * o;
        j[rightHip].a = 1.42f - 0.2f * s * o;
        j[leftKnee].a = -2.55f - 0.12f * s * o;
        j[rightKnee].a = -2.55f + 0.12f * s * o;
        j[leftAnkle].a = 1.13f;
        j[rightAnkle].a = 1.13f;
        j[leftShoulder].a = -0.18f - 0.17f * s * o;
        j[rightShoulder].a = -0.18f + 0.17f * s * o;
        j[leftElbow].a = 0.58f;
        j[rightElbow].a = 0.58f;
        root = {0.0f, -0.48f, 0.07f};
        break;
    case 2:
        // The pelvis tips the whole body forward, so the limb angles below are relative to a
        // nearly horizontal torso.
        j[pelvis].a = -1.5f;
        j[neck].a = 0.93f;
        j[leftHip].a = 1.0f + 0.3f * s * o;
        j[rightHip].a = 1.0f - 0.3f * s * o;
        j[leftKnee].a = -1.43f;
        j[rightKnee].a = -1.43f;
        j[leftAnkle].a = 0.6f;
        j[rightAnkle].a = 0.6f;
        j[leftShoulder].a = 1.05f - 0.18f * s * o;
        j[rightShoulder].a = 1.05f + 0.18f * s * o;
        j[leftElbow].a = 0.84f;
        j[rightElbow].a = 0.84f;
        j[leftHand].a = -1.92f;
        j[rightHand].a = -1.92f;
        root = {0.0f, -0.47f, 0.08f};
        break;
    case 3:
        j[pelvis].a = -1.5707964f;
        j[neck].a = 0.58f;
        j[leftShoulder].a = 2.4f - 0.3f * s * o;
        j[leftShoulder].c = -0.4f;
        j[rightShoulder].a = 2.4f + 0.3f * s * o;
        j[rightShoulder].c = 0.4f;
        j[leftElbow].a = 0.62f;
        j[rightElbow].a = 0.62f;
        // One leg at a time is drawn up: max(s, 0) moves the left in one half of the stride,
        // max(-s, 0) the right in the other.
        j[leftHip].a = 0.16f + 0.25f * std::max(s, 0.0f) * o;
        j[leftHip].c = -0.1f;
        j[rightHip].a = 0.16f + 0.25f * std::max(-s, 0.0f) * o;
        j[rightHip].c = 0.1f;
        j[leftKnee].a = -0.38f * std::max(s, 0.0f) * o;
        j[rightKnee].a = -0.38f * std::max(-s, 0.0f) * o;
        j[leftAnkle].a = -0.65f;
        j[rightAnkle].a = -0.65f;
        root = {0.0f, -0.72f, 0.38f};
        break;
    case 4: {
        j[spine].a = 0.03f;
        j[leftShoulder].c = -0.13f;
        j[rightShoulder].c = 0.13f;
        // Defaults for sitting without a seat, legs almost straight out. In a seat, hips 1.4 and
        // knees -1.4 cancel, so the shins hang upright; leg style 1 stretches the legs forward and
        // uses the ankles to level the feet (1.95 - 0.96 - 0.99 = 0).
        float hips = 1.63f, knees = -0.04f, shoulders = 0.34f, elbows = 0.46f;
        root = {0.0f, -0.72f, 0.0f};
        if (seated) {
            hips = 1.4f;
            knees = -1.4f;
            shoulders = 0.3f;
            elbows = 1.1f;
            root = {0.0f, -0.39f, 0.0f};
            if (seatLegStyle == 1) {
                j[spine].a = 0.14f;
                j[neck].a = -0.06f;
                hips = 1.95f;
                knees = -0.96f;
                j[leftAnkle].a = -0.99f;
                j[rightAnkle].a = -0.99f;
                shoulders = 0.1f;
                j[leftShoulder].c = 0.18f;
                j[rightShoulder].c = -0.18f;
                elbows = 1.05f;
            }
        }
        j[leftHip].a = j[rightHip].a = hips;
        j[leftKnee].a = j[rightKnee].a = knees;
        j[leftShoulder].a = j[rightShoulder].a = shoulders;
        j[leftElbow].a = j[rightElbow].a = elbows;
        break;
    }
    case 5:
    case 6:
        // The opposite sign to posture 3 lays the figure on its back.
        j[pelvis].a = 1.5707964f;
        j[neck].a = -0.06f;
        j[leftShoulder].c = -0.12f;
        j[rightShoulder].c = 0.12f;
        j[leftElbow].a = 0.06f;
        j[rightElbow].a = 0.06f;
        j[leftAnkle].a = -0.1f;
        j[rightAnkle].a = -0.1f;
        root = {0.0f, -0.75f, -0.15f};
        // Posture 6 starts from the terms above and rolls the body onto its left side; the neck
        // and ankle angles are kept.
        if (posture == 6) {
            j[pelvis].b = 1.5707964f;
            j[leftHip].a = 0.44f;
            j[rightHip].a = 0.64f;
            j[leftKnee].a = -0.75f;
            j[rightKnee].a = -0.9f;
            j[leftShoulder].a = 0.55f;
            j[leftShoulder].c = 0.85f;
            j[leftElbow].a = 1.3f;
            j[rightShoulder].a = 0.9f;
            j[rightShoulder].c = -0.85f;
            j[rightElbow].a = 0.8f;
            root = {0.0f, -0.7f, -0.15f};
        }
        break;
    default:
        break;
    }
}

}  // namespace

// Writes every joint of out and returns it. controls may be null and is used only when seated;
// seatLegStyle likewise matters only in the sitting posture.
PosedSkeleton& poseCharacter(PosedSkeleton& out, const CharacterState& state, bool seated, int seatLegStyle,
                             const DriverControlsPose* controls, float clock, float airborne)
{
    // A seat overrides whatever posture the state holds.
    const int posture = seated ? 4 : static_cast<int>(state.posture);
    Angles angles[avatarJointCount];
    Vector3 root{0.0f, 0.0f, 0.0f};
    // Slow idle motion, set before the posture terms so that a posture can replace it.
    angles[chest].a = 0.007f * std::sin(1.8f * clock);
    angles[head].b = 0.013f * std::sin(0.43f * clock);
    setPostureTerms(posture, seated, seatLegStyle, state, angles, root);
    // Must follow the posture terms, since it overwrites the stride's arms, legs and root.
    // airborne is only a switch here: beyond the threshold its size changes nothing.
    if (posture == 0 && airborne > 0.005f) {
        angles[leftHip].a = 0.36f;
        angles[rightHip].a = 0.15f;
        angles[leftKnee].a = -0.56f;
        angles[rightKnee].a = -0.38f;
        angles[leftShoulder].a = -0.45f;
        angles[leftShoulder].c = -0.25f;
        angles[rightShoulder].a = -0.45f;
        angles[rightShoulder].c = 0.25f;
        angles[leftElbow].a = 0.5f;
        angles[rightElbow].a = 0.5f;
        root = {0.0f, 0.0f, 0.0f};
    }

    Affine global[avatarJointCount];
    // A parent must have a lower index than its children, because its global transform is read
    // here already finished.
    for (int32_t joint = 0; joint < static_cast<int32_t>(avatarJointCount); ++joint) {
        const Vector3 rest = avatarJointRest(joint);
        const int32_t parent = avatarJointParent(joint);
        float local[3][3];
        rotationOf(angles[joint], local);
        Affine& g = global[joint];
        if (parent < 0) {
            std::copy(&local[0][0], &local[0][0] + 9, &g.r[0][0]);
            // Only the root joint takes the posture's offset; the others inherit it through their
            // parents.
            g.t = add(rest, root);
        } else {
            const Affine& p = global[parent];
            multiply(p.r, local, g.r);
            // The rest-pose offset from the parent, turned with the parent.
            g.t = add(rotate(p.r, sub(rest, avatarJointRest(parent))), p.t);
        }
        // The result maps v to r * (v - rest) + t, so transforming a joint's own rest position
        // yields its posed position. The hand code relies on this.
        out.joints[static_cast<std::size_t>(joint)] = toMatrix(g.r, sub(g.t, rotate(g.r, rest)));
    }
    if (seated && controls != nullptr) {
        applyDriverHandPose(out, *controls);
    }
    return out;
}

// Replaces both arms, shoulder to hand, and leaves the other joints alone. Invalid controls keep
// the arms of the seated posture.
void applyDriverHandPose(PosedSkeleton& skeleton, const DriverControlsPose& controls)
{
    if (!controls.valid) {
        return;
    }
    const Vector3 pelvisReference = transformPoint(skeleton.joints[pelvis], {0.0f, 0.9f, 0.0f});
    // Moves the grips from the controls' frame into the model's: subtracting shift puts a grip
    // that equals controlsOffset exactly on the posed pelvis point.
    const Vector3 shift = sub(toFloat(controls.controlsOffset), pelvisReference);
    const Vector3 wheelAxis = toFloat(controls.columnAxis);

    for (int hand = 0; hand < 2; ++hand) {
        // Mirrors x for the left hand, whose side is -x.
        const float g = hand == 0 ? -1.0f : 1.0f;
        const int shoulder = hand == 0 ? leftShoulder : rightShoulder;
        const Vector3 restShoulder = avatarJointRest(shoulder);
        const Vector3 restElbow = avatarJointRest(shoulder + 1);
        const Vector3 restWrist = avatarJointRest(shoulder + 2);

        const Vector3 target = sub(toFloat(controls.grips[static_cast<std::size_t>(hand)]), shift);
        const Vector3 sh = transformPoint(skeleton.joints[static_cast<std::size_t>(shoulder)], restShoulder);

        // The hand's x axis runs along the rim direction, its y axis toward the shoulder.
        const Vector3 u = scale(toFloat(controls.gripDirections[static_cast<std::size_t>(hand)]), g);
        Vector3 e = sub(sh, target);
        // Removes the part along u so that the hand's axes are at right angles; this needs u to
        // have unit length.
        e = sub(e, scale(u, dot(e, u)));
        // If the shoulder lies almost on the rim line, no direction remains and the column axis
        // stands in.
        const Vector3 n = dot(e, e) > 1e-6f ? normalizedOrZero(e) : wheelAxis;
        // Also falls back when the hand would tilt more than about 63 degrees from the column axis
        // (cosine 0.45).
        const Vector3 m = dot(n, wheelAxis) >= 0.45f ? n : wheelAxis;
        const Vector3 k = cross(u, m);
        const float handRotation[3][3] = {{u.x, m.x, k.x}, {u.y, m.y, k.y}, {u.z, m.z, k.z}};
        const Vector3 grip{0.317f * g, 0.782f, -0.002f};
        // Chosen so that the fist's grip point lands exactly on the target.
        Vector3 handTranslation = sub(target, rotate(handRotation, grip));

        Vector3 wrist = add(rotate(handRotation, restWrist), handTranslation);
        const float upper = length(sub(restElbow, restShoulder));
        const float lower = length(sub(restWrist, restElbow));
        const Vector3 toWrist = sub(wrist, sh);
        const float d = length(toWrist);
        // 6 mm short of a straight arm, so the elbow keeps a slight bend. The lower limit keeps
        // the division by reach further down well away from zero.
        float reach = std::min(d, upper + lower - 0.006f);
        if (d < 0.055f) {
            reach = 0.055f;
        }
        const Vector3 q = scale(toWrist, 1.0f / std::max(d, 0.0001f));
        if (std::fabs(reach - d) > 1e-5f) {
            // The whole hand slides along the shoulder line.
            const Vector3 slide = scale(q, reach - d);
            wrist = add(wrist, slide);
            handTranslation = add(handTranslation, slide);
        }

        // Elbows point down, outward and slightly back.
        Vector3 pole{0.4f * g, -1.0f, 0.1f};
        // Made perpendicular to the shoulder-wrist line, so that it moves the elbow sideways
        // without changing the bone lengths.
        pole = normalizedOrZero(sub(pole, scale(q, dot(pole, q))));
        // Law of cosines: x is how far along the line the elbow sits and h how far off it. Bones
        // of 0.3 and 0.25 with reach 0.5 give x 0.2775 and h about 0.114. The max guards the root
        // when the reach is too short for a triangle.
        const float x = (reach * reach + upper * upper - lower * lower) / (2.0f * reach);
        const float h = std::sqrt(std::max(upper * upper - x * x, 0.0f));
        const Vector3 elbow = add(add(sh, scale(q, x)), scale(pole, h));

        const Matrix handMatrix = toMatrix(handRotation, handTranslation);
        skeleton.joints[static_cast<std::size_t>(shoulder)] = boneSegmentMatrix(restShoulder, restElbow, sh, elbow);
        skeleton.joints[static_cast<std::size_t>(shoulder + 1)] = boneSegmentMatrix(restElbow, restWrist, elbow, wrist);
        // Wrist and hand share one matrix, so the fist moves as a rigid piece.
        skeleton.joints[static_cast<std::size_t>(shoulder + 2)] = handMatrix;
        skeleton.joints[static_cast<std::size_t>(shoulder + 3)] = handMatrix;
    }
}

}  // namespace korvale
