/*
 * Turns vectors by yaw, pitch and roll held as sines and cosines. The angle form builds a
 * YawPitchRoll and hands it to the prepared form, so both share one set of formulas;
 * unrotateYawPitchRoll does its own trigonometry and applies the transpose.
 */
#include "world/rotation.h"

#include <cmath>

namespace korvale {

namespace {

// sin(±0) is ±0 and cos(±0) is 1 exactly, so the common unturned angle skips the calls.
double cosOf(float angle) { return angle == 0.0f ? 1.0 : static_cast<double>(std::cos(angle)); }
double sinOf(float angle) { return angle == 0.0f ? static_cast<double>(angle) : static_cast<double>(std::sin(angle)); }

}  // namespace

YawPitchRoll yawPitchRollOf(float yaw, float pitch, float roll)
{
    // The order follows the struct's fields (pitch, roll, yaw), not the parameters; swapped
    // entries would still compile and turn vectors wrongly.
    return {cosOf(pitch), sinOf(pitch), cosOf(roll), sinOf(roll), cosOf(yaw), sinOf(yaw)};
}

Vec3 rotateYawPitchRoll(const YawPitchRoll& turn, const Vec3& vector)
{
    const double y1 = vector.y * turn.cp - vector.z * turn.sp;
    const double z1 = vector.y * turn.sp + vector.z * turn.cp;
    const double x2 = vector.x * turn.cr - y1 * turn.sr;
    const double y2 = vector.x * turn.sr + y1 * turn.cr;
    // With yaw a quarter turn and no pitch or roll, (0, 0, 1) comes out near (1, 0, 0).
    return {x2 * turn.cw + z1 * turn.sw, y2, z1 * turn.cw - x2 * turn.sw};
}

Vec3 rotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector)
{
    return rotateYawPitchRoll(yawPitchRollOf(yaw, pitch, roll), vector);
}

}  // namespace korvale

namespace korvale::detail {

Vec3 unrotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector)
{
    const double cp = std::cos(pitch);
    const double sp = std::sin(pitch);
    const double cr = std::cos(roll);
    const double sr = std::sin(roll);
    const double cw = std::cos(yaw);
    const double sw = std::sin(yaw);
    const double x2 = vector.x * cw - vector.z * sw;
    const double z1 = vector.x * sw + vector.z * cw;
    const double y1 = vector.y * cr - x2 * sr;
    const double x = x2 * cr + vector.y * sr;
    return {x, y1 * cp + z1 * sp, z1 * cp - y1 * sp};
}

[[gnu::noinline]] double roundedToFloat(double value)
{
    // The cast drops the extra digits and the return widens again: 0.1 becomes about
    // 0.10000000149.
    return static_cast<float>(value);
}

Vec3 roundedToFloat(const Vec3& value)
{
    return {roundedToFloat(value.x), roundedToFloat(value.y), roundedToFloat(value.z)};
}

}  // namespace korvale::detail
