#include "render/renderer/shadow_caster_culling.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

#include "gfx/math.h"

namespace korvale {

namespace {

constexpr double widenedFar = 1.0e5;     // metres, beyond every frame's far plane
constexpr double fovySlack = 2.0;        // degrees
constexpr double aspectSlack = 1.05;

}  // namespace

Matrix widenedViewClip(Vector3 position, Vector3 target, Vector3 up, float fovy, double aspect, double nearPlane)
{
    const double nearWidened = 0.5 * nearPlane;
    const double top = nearWidened * std::tan((static_cast<double>(fovy) + fovySlack) * 0.5 * DEG2RAD);
    const double right = top * aspect * aspectSlack;
    return MatrixMultiply(MatrixLookAt(position, target, up),
                          MatrixFrustum(-right, right, -top, top, nearWidened, widenedFar));
}

bool casterShadowOutOfView(const BoundingBox& box, const CasterReach& reach)
{
    const Vector3 sweep = Vector3Scale(reach.towardLight, -reach.length);
    const float values[] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z,
                            sweep.x,   sweep.y,   sweep.z,   reach.length, reach.margin};
    if (!std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }) ||
        reach.length < 0.0f || reach.margin < 0.0f) {
        return false;
    }
    const Vector3 low{box.min.x - reach.margin, box.min.y - reach.margin, box.min.z - reach.margin};
    const Vector3 high{box.max.x + reach.margin, box.max.y + reach.margin, box.max.z + reach.margin};
    const Matrix& m = reach.viewClip;
    // The swept hull is the convex hull of the widened box's corners and their copies
    // moved by sweep: it lies beyond a plane when all sixteen points do. Rounding is
    // bounded as for any mesh's box, from the largest coordinate a point can have.
    const float ax = std::max(std::fabs(low.x), std::fabs(high.x)) + std::fabs(sweep.x);
    const float ay = std::max(std::fabs(low.y), std::fabs(high.y)) + std::fabs(sweep.y);
    const float az = std::max(std::fabs(low.z), std::fabs(high.z)) + std::fabs(sweep.z);
    const auto bound = [&](float a, float b, float c, float d) {
        return std::fabs(a) * ax + std::fabs(b) * ay + std::fabs(c) * az + std::fabs(d);
    };
    const float boundW = bound(m.m3, m.m7, m.m11, m.m15);
    const float rounding[3] = {1e-5f * (bound(m.m0, m.m4, m.m8, m.m12) + boundW) + 1e-30f,
                               1e-5f * (bound(m.m1, m.m5, m.m9, m.m13) + boundW) + 1e-30f,
                               1e-5f * (bound(m.m2, m.m6, m.m10, m.m14) + boundW) + 1e-30f};
    // Points beyond each plane: x < -w, x > w, y < -w, y > w, z < -w, z > w.
    std::array<int, 6> beyond{};
    for (int point = 0; point < 16; ++point) {
        const float shift = point >= 8 ? 1.0f : 0.0f;
        const float x = ((point & 1) != 0 ? high.x : low.x) + shift * sweep.x;
        const float y = ((point & 2) != 0 ? high.y : low.y) + shift * sweep.y;
        const float z = ((point & 4) != 0 ? high.z : low.z) + shift * sweep.z;
        const float clip[3] = {m.m0 * x + m.m4 * y + m.m8 * z + m.m12, m.m1 * x + m.m5 * y + m.m9 * z + m.m13,
                               m.m2 * x + m.m6 * y + m.m10 * z + m.m14};
        const float w = m.m3 * x + m.m7 * y + m.m11 * z + m.m15;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            beyond[2 * axis] += clip[axis] + w < -rounding[axis] ? 1 : 0;
            beyond[2 * axis + 1] += clip[axis] - w > rounding[axis] ? 1 : 0;
        }
    }
    return std::find(beyond.begin(), beyond.end(), 16) != beyond.end();
}

}  // namespace korvale
