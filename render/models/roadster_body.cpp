/*
 * Supplies the height formulas and small mesh helpers that the roadster's part models share.
 * Panels that meet evaluate the same formula along their common edge, so a change to one of these
 * curves moves both sides of the joint together.
 */
#include "render/models/roadster_body.h"

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "sim/construction/part_kind.h"

namespace korvale {

float roadsterSideSign(int kind)
{
    return (kind == kindValue(PartKind::RoadsterLeftFrontWing) || kind == kindValue(PartKind::RoadsterLeftRearQuarter)
           || kind == kindValue(PartKind::RoadsterLeftDoor)) ? -1.0f : 1.0f;
}

float roadsterClamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float roadsterScuttleLine(float x)
{
    const float ax = std::fabs(x);
    if (ax <= 0.458f) {
        const float r = x / 0.458f;
        return 0.715f + 0.025f * (1.0f - r * r);
    }
    // The arch in the middle and this outer part both give 0.715 at the change-over, so the line
    // has no step; at |x| = 0.697 it has dropped to 0.706.
    const float t = roadsterClamp01((ax - 0.46f) / 0.237f);
    return 0.715f + 0.022f * std::sin(detail::pi * t) - 0.009f * t;
}

float roadsterCowlLine(float x)
{
    const float r = x / 0.61f;
    const float r2 = r * r;
    return 0.7294141f + 0.09558588f * (1.0f - r2 * r2);
}

float roadsterDeckFall(float z)
{
    return 0.715f - 0.055f * roadsterClamp01((z - 0.554f) / 1.092f);
}

float roadsterWingTopLine(float z)
{
    // Rises from 0.666 at z = -1.666 to 0.715 at z = -0.514, the height roadsterScuttleLine has at
    // |x| = 0.458.
    return 0.666f + 0.049f * roadsterClamp01((z + 1.666f) / 1.152f);
}

Matrix roadsterIdentity()
{
    return MatrixIdentity();
}

void addRoadsterTube(MeshBuilder& mesh, RoadsterShade shade, int segments, Vector3 start, Vector3 end,
                     float radiusStart, float radiusEnd)
{
    mesh.addTube(shade.color, shade.kind, segments, true, true, start, end, radiusStart, radiusEnd);
}

void addRoadsterPolyline(MeshBuilder& mesh, RoadsterShade shade, int segments, const Vector3* points, int count,
                         float radius)
{
    // Fewer than two points add nothing, and a closed loop needs its first point repeated at the
    // end.
    for (int k = 0; k + 1 < count; ++k) {
        addRoadsterTube(mesh, shade, segments, points[k], points[k + 1], radius);
    }
}

void addRoadsterQuad(MeshBuilder& mesh, RoadsterShade shade, bool flip, Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    if (flip) {
        mesh.addQuad(shade.color, shade.kind, a, d, c, b);
    } else {
        mesh.addQuad(shade.color, shade.kind, a, b, c, d);
    }
}

}  // namespace korvale
