#include "world/rotation.h"

#include <cmath>

namespace korvale {

Vec3 rotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector)
{
    const double cp = std::cos(pitch);
    const double sp = std::sin(pitch);
    const double cr = std::cos(roll);
    const double sr = std::sin(roll);
    const double cw = std::cos(yaw);
    const double sw = std::sin(yaw);
    const double y1 = vector.y * cp - vector.z * sp;
    const double z1 = vector.y * sp + vector.z * cp;
    const double x2 = vector.x * cr - y1 * sr;
    const double y2 = vector.x * sr + y1 * cr;
    return {x2 * cw + z1 * sw, y2, z1 * cw - x2 * sw};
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
    return static_cast<float>(value);
}

Vec3 roundedToFloat(const Vec3& value)
{
    return {roundedToFloat(value.x), roundedToFloat(value.y), roundedToFloat(value.z)};
}

}  // namespace korvale::detail
