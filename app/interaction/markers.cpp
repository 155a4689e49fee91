/*
 * Turns an opening or a segment into lines and spheres and hands them to a MarkerSink. The
 * overloads without a sink forward to the ones with it, passing the window's drawing calls, so
 * both routes share the same geometry. Shapes are worked out in world doubles, and each point goes
 * through toRender only as it is handed over.
 */
#include "app/interaction/markers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/interaction/interaction_vectors.h"
#include "gfx/draw3d.h"
#include "render/renderer/render_origin.h"

namespace korvale {

namespace {

MarkerSink windowSink()
{
    MarkerSink sink;
    sink.line = [](Vector3 from, Vector3 to, Color color) { DrawLine3D(from, to, color); };
    sink.sphere = [](Vector3 centre, float radius, Color color) { DrawSphere(centre, radius, color); };
    return sink;
}

// Large world coordinates keep their precision: only the offset from the render
// origin is narrowed to floats.
Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

}  // namespace

void drawRingMarker(const VesselGeometry& opening, Color color)
{
    drawRingMarker(opening, color, windowSink());
}

void drawRingMarker(const VesselGeometry& opening, Color color, const MarkerSink& sink)
{
    if (!opening.valid) {
        return;
    }
    const Vec3 n = unitOrZero(opening.axis);
    const bool nonZero = n.x != 0.0 || n.y != 0.0 || n.z != 0.0;
    // The reference must not be nearly parallel to the axis, or their cross product would vanish.
    // An axis within about 26 degrees of vertical (|y| of 0.9 or more) therefore uses x instead of
    // up. A zero axis leaves t and b zero, which collapses the ring to a point at the opening.
    const Vec3 reference = nonZero && std::abs(n.y) >= 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    const Vec3 t = unitOrZero(cross(n, reference));
    const Vec3 b = cross(n, t);
    const Vec3 c = opening.opening + n * 0.004;
    const double r = std::max(opening.radius, 0.025f);
    const double step = std::numbers::pi / 12.0;
    // Each piece spans 15 degrees; the last ends at 24 * 15 = 360 degrees, which closes the ring.
    for (int k = 0; k < 24; ++k) {
        const double a0 = k * step;
        const double a1 = (k + 1) * step;
        const Vec3 p0 = c + (t * std::cos(a0) + b * std::sin(a0)) * r;
        const Vec3 p1 = c + (t * std::cos(a1) + b * std::sin(a1)) * r;
        sink.line(toRender(p0), toRender(p1), color);
    }
}

void drawSegmentMarker(Color color, const Vec3& from, const Vec3& to)
{
    drawSegmentMarker(color, from, to, windowSink());
}

void drawSegmentMarker(Color color, const Vec3& from, const Vec3& to, const MarkerSink& sink)
{
    sink.line(toRender(from), toRender(to), color);
    sink.sphere(toRender(from), 0.035f, color);
    sink.sphere(toRender(to), 0.045f, color);
    const double span = length(to - from);
    if (span <= 0.1) {
        return;
    }
    const Vec3 d = (to - from) * (1.0 / span);
    Vec3 s = cross(d, Vec3{0.0, 1.0, 0.0});
    // For a nearly vertical segment the cross product with up is almost zero, so x gives the side
    // direction and the division below stays well defined.
    if (length(s) < 0.01) {
        s = Vec3{1.0, 0.0, 0.0};
    }
    s = s * (0.07 / length(s));
    const Vec3 p = to - d * 0.18;
    sink.line(toRender(to), toRender(p + s), color);
    sink.line(toRender(to), toRender(p - s), color);
}

}  // namespace korvale
