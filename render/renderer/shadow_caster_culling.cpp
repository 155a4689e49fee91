#include "render/renderer/shadow_caster_culling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "gfx/math.h"
#include "gfx/mesh_bounds.h"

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
    // The swept hull is the convex hull of the widened box's corners and their copies
    // moved by sweep: it lies beyond a plane when all sixteen points do.
    const std::array<Vector3, 8> corners = BoxCorners(BoundingBox{low, high});
    std::array<Vector3, 16> hull{};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        hull[corner] = corners[corner];
        hull[corner + corners.size()] = Vector3Add(corners[corner], sweep);
    }
    return detail::pointsOutsideClip(hull, reach.viewClip);
}

}  // namespace korvale
