/*
 * Builds column matrices for drawing parts, wheels and the built-in jeep's components. The pose
 * functions turn the three unit axes in doubles, take the render origin off the position, and pass
 * both to columnMatrix, where the narrowing to float happens. Subtracting before that cast keeps
 * small offsets exact when the world position is large. Wheel matrices add a spin in the local
 * frame before the pose is applied. scaledColumns and jeepSteeringWheelTurn work on local matrices
 * and don't involve the origin.
 */
#include "render/renderer/frame_transforms.h"

#include <cmath>

#include "gfx/math.h"
#include "render/renderer/render_origin.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t hoodSlot = 7;
constexpr int32_t frontWheelCount = 2;
constexpr int32_t wheelSlotCount = 4;

// Right-handed turn of v about the x axis by angle radians.
Vec3 turnAboutX(const Vec3& v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// Right-handed turn of v about the y axis by angle radians.
Vec3 turnAboutY(const Vec3& v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// A hitched assembly supplies its towed angle and an unhitched one the part's display angle. An
// assembly id that finds no assembly falls through to the jeep test, and a part that is not on the
// jeep gets 0.
float wheelSpinOf(const World& world, const Part& part)
{
    if (part.assemblyId > 0) {
        const Assembly* build = world.assemblyById(part.assemblyId);
        if (build != nullptr && build->hitched) {
            return build->towedWheelAngle;
        }
        if (build != nullptr) {
            return world.partDisplayAngle(part);
        }
    }
    return part.onJeep ? world.jeepWheelSpin : 0.0f;
}

}  // namespace

Matrix columnMatrix(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& translation)
{
    // Each run of three fields is one column. m3, m7 and m11 are never assigned, so the value
    // initialisation supplies the zeros of the bottom row.
    Matrix m{};
    m.m0 = static_cast<float>(xAxis.x);
    m.m1 = static_cast<float>(xAxis.y);
    m.m2 = static_cast<float>(xAxis.z);
    m.m4 = static_cast<float>(yAxis.x);
    m.m5 = static_cast<float>(yAxis.y);
    m.m6 = static_cast<float>(yAxis.z);
    m.m8 = static_cast<float>(zAxis.x);
    m.m9 = static_cast<float>(zAxis.y);
    m.m10 = static_cast<float>(zAxis.z);
    m.m12 = static_cast<float>(translation.x);
    m.m13 = static_cast<float>(translation.y);
    m.m14 = static_cast<float>(translation.z);
    m.m15 = 1.0f;
    return m;
}

Matrix composeTransforms(const Matrix& left, const Matrix& right)
{
    // MatrixMultiply applies its first argument first.
    return MatrixMultiply(right, left);
}

Matrix partRenderTransform(const World& world, const Part& part)
{
    return columnMatrix(world.partVectorToWorld(part, {1.0, 0.0, 0.0}), world.partVectorToWorld(part, {0.0, 1.0, 0.0}),
                        world.partVectorToWorld(part, {0.0, 0.0, 1.0}), world.partWorldPosition(part) - renderOrigin);
}

Matrix poseTransform(float yaw, float pitch, float roll, const Vec3& position)
{
    const YawPitchRoll turn = yawPitchRollOf(yaw, pitch, roll);
    return columnMatrix(rotateYawPitchRoll(turn, {1.0, 0.0, 0.0}), rotateYawPitchRoll(turn, {0.0, 1.0, 0.0}),
                        rotateYawPitchRoll(turn, {0.0, 0.0, 1.0}), position - renderOrigin);
}

Matrix jeepComponentTransform(const World& world, int32_t slot)
{
    if (slot == hoodSlot) {
        return partRenderTransform(world, world.jeepHoodAsPart());
    }
    Vec3 axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    // Slots outside 0 to 3 keep the unit axes and ride rigidly with the jeep.
    if (slot >= 0 && slot < wheelSlotCount) {
        // Spun about the axle, then the axle steered: the local frame turns about y
        // first, then about its own x.
        for (Vec3& axis : axes) {
            // The minus sign makes a positive spin carry the wheel's top towards local -z: at a
            // quarter turn (0, 1, 0) becomes (0, 0, -1).
            axis = turnAboutX(axis, -static_cast<double>(world.jeepWheelSpin));
            if (slot < frontWheelCount) {
                axis = turnAboutY(axis, -static_cast<double>(world.jeepSteer));
            }
        }
    }
    const YawPitchRoll jeep = yawPitchRollOf(world.jeepYaw, world.jeepPitch, world.jeepRoll);
    const Vec3 origin = world.jeepPosition
                        + rotateYawPitchRoll(jeep, jeepComponentOffset(static_cast<uint32_t>(slot))) - renderOrigin;
    return columnMatrix(rotateYawPitchRoll(jeep, axes[0]), rotateYawPitchRoll(jeep, axes[1]),
                        rotateYawPitchRoll(jeep, axes[2]), origin);
}

Matrix wheelPartTransform(const World& world, const Part& part, int side)
{
    const double spin = -static_cast<double>(wheelSpinOf(world, part));
    // The spin leaves the x axis alone, so the shift stays along the axle at any wheel angle. A
    // part 0.2 wide with side -1 moves by -0.1.
    const double shift = static_cast<double>(side) * partSize(part).x * 0.5;
    const Matrix local = columnMatrix({1.0, 0.0, 0.0}, turnAboutX({0.0, 1.0, 0.0}, spin),
                                      turnAboutX({0.0, 0.0, 1.0}, spin), {shift, 0.0, 0.0});
    return composeTransforms(partRenderTransform(world, part), local);
}


// Leaves the translation in m12 to m14 untouched, so the model grows about its own origin, along
// its own axes.
Matrix scaledColumns(Matrix m, Vector3 scale)
{
    m.m0 *= scale.x;
    m.m1 *= scale.x;
    m.m2 *= scale.x;
    m.m4 *= scale.y;
    m.m5 *= scale.y;
    m.m6 *= scale.y;
    m.m8 *= scale.z;
    m.m9 *= scale.z;
    m.m10 *= scale.z;
    return m;
}

Matrix jeepSteeringWheelTurn(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r = MatrixIdentity();
    r.m0 = c;
    // The two constants are the cosine and sine of one tilt of about 27.3 degrees. They must
    // change together, or the columns lose unit length. The third column holds no angle, because
    // turning about the column's axis leaves that axis in place.
    r.m1 = 0.8883581f * s;
    r.m2 = -0.4591514f * s;
    r.m4 = -s;
    r.m5 = 0.8883581f * c;
    r.m6 = -0.4591514f * c;
    r.m8 = 0.0f;
    r.m9 = 0.4591514f;
    r.m10 = 0.8883581f;
    return r;
}

}  // namespace korvale
