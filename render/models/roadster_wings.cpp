/*
 * Builds the corner panels of a car body as triangle lists: painted parametric grids first, then
 * tubes, polylines and boxes laid over them. Grid callbacks turn step counts into a crossing u,
 * from 0 at the inner edge to 1 at the outer, and a length in the panel's own frame. The profile
 * curves work in body coordinates, so wingZ, quarterZ or panelHeight is added before a lookup and
 * the height is taken off again afterwards. Top skin and outer side share the same height and
 * pull-back functions, and the end caps share the pull-back, so a change of shape has to reach
 * every surface that meets there.
 */
#include "render/models/roadster_wings.h"

#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/roadster_body.h"

// Skins are written for the right-hand panel; each corner's pull-back depends on its
// own height, so noses and tails curl in more low down than high up, rounding them
// in plan and elevation at once.

namespace korvale {

namespace {

constexpr float panelHeight = 0.48f;  // body height of both panels' origins
constexpr float wingZ = -1.015f;      // body z of the wing's origin
constexpr float quarterZ = 1.085f;    // body z of the quarter's origin

float gridStep(int i, int n)
{
    return static_cast<float>(i) / static_cast<float>(n);
}

// Falls linearly from 0.15 at body height 0.18 and below to 0.07 at 0.68 and above; at 0.48 it
// gives 0.07 + 0.08 * 0.4 = 0.102.
float wingPullBack(float h)
{
    return 0.07f + 0.08f * roadsterClamp01(2.0f * (0.68f - h));
}

// The same ramp for the tail, from 0.095 at height 0.16 and below to 0.035 at 0.66 and above.
float quarterPullBack(float h)
{
    return 0.035f + 0.06f * roadsterClamp01(2.0f * (0.66f - h));
}

// Limits the curl to the front of the wing: 0 behind body z -1.44, rising to 1 at the front edge,
// -1.015 - 0.735 = -1.75.
float noseWeight(float z)
{
    return roadsterClamp01((-1.44f - z) / 0.31f);
}

// Reaches 1 at the quarter's rear edge, 1.085 + 0.615 = 1.70, and is 0 ahead of 1.42.
float tailWeight(float z)
{
    return roadsterClamp01((z - 1.42f) / 0.28f);
}

// A bell curve that is 1 at body z -1.69 and 1/e at 0.34 to either side.
float headlampSwell(float z)
{
    const float q = (z + 1.69f) / 0.34f;
    return std::exp(-(q * q));
}

// Body height of the wing's top skin at crossing u and body z.
float wingSkinHeight(float u, float z)
{
    // The sine is zero at both edges, so the headlamp swell lifts only the middle of the skin; the
    // edges follow the top line, the outer one 0.009 lower.
    return (0.065f * headlampSwell(z) + 0.022f) * std::sin(detail::pi * u) + roadsterWingTopLine(z) - 0.009f * u;
}

float quarterSkinHeight(float u, float z)
{
    return roadsterDeckFall(z) + 0.022f * std::sin(detail::pi * u) - 0.012f * u;
}

// The liner hangs inside the arch circle of radius 0.331 about (local y -0.199, z centreZ).
void addArchLiner(MeshBuilder& mesh, float s, float firstZ, float centreZ)
{
    // Twenty steps of 0.0331 span the circle's 0.662 diameter, which holds only while firstZ is
    // centreZ - 0.331, as both callers pass it. At the two ends rounding can push d past the
    // radius, and fmax keeps the square root from returning NaN there. The top edge is at 0.132 in
    // mid-arch and -0.199 at the ends.
    addRoadsterGrid(mesh, roadsterChassisBlack, 20, 1, s > 0, [=](int i, int j) {
        const float z = firstZ + 0.0331f * static_cast<float>(i);
        const float d = z - centreZ;
        const float top = std::sqrt(std::fmax(0.0f, 0.331f * 0.331f - d * d)) - 0.199f;
        return Vector3{-0.077f * s, j == 0 ? -0.31f : top, z};
    });
}

}  // namespace

void addRoadsterFrontWing(MeshBuilder& mesh, float s)
{
    const bool flip = s > 0;
    addRoadsterGrid(mesh, roadsterPaint, 12, 32, flip, [s](int i, int j) {
        const float u = gridStep(i, 12);
        const float local = 1.47f * gridStep(j, 32) - 0.735f;
        const float z = local + wingZ;
        const float h = wingSkinHeight(u, z);
        // The u * u factor leaves the inner edge straight and gives the outer edge the full
        // pull-back, with a quarter of it at u = 0.5, which rounds the nose in plan.
        return Vector3{s * (0.237f * u - 0.107f), h - panelHeight, local + wingPullBack(h) * noseWeight(z) * u * u};
    });
    addRoadsterGrid(mesh, roadsterPaint, 48, 8, flip, [s](int i, int j) {
        const float local = 1.47f * gridStep(i, 48) - 0.735f;
        const float z = local + wingZ;
        const float w = gridStep(j, 8);
        const float top = wingSkinHeight(1.0f, z) - panelHeight;
        const float arch = local + 0.001f;
        float bottom = -0.285f;
        // The opening is made by raising the bottom row, not by leaving out cells, so the triangle
        // count stays fixed. At the arch centre the bottom is 0.329 - 0.199 = 0.13; outside the
        // arch it is -0.285.
        if (std::fabs(arch) < 0.329f) {
            bottom = std::fmax(std::sqrt(0.329f * 0.329f - arch * arch) - 0.199f, -0.285f);
        }
        const float y = bottom + w * (top - bottom);
        // At w = 1 this gives x 0.13 and the same height and pull-back as the top skin at u = 1,
        // so the two meet there; the bottom row tucks in by 0.025.
        return Vector3{s * (0.13f - 0.025f * (1.0f - w)), y, local + wingPullBack(y + panelHeight) * noseWeight(z)};
    });
    Vector3 lip[25];
    for (int k = 0; k <= 24; ++k) {
        const float phi = static_cast<float>(k) * detail::pi / 24.0f;
        // A half circle from front to rear, 0.002 wider than the cut in the side skin and 0.003
        // further out, so the bead covers the stepped edge of the grid.
        lip[k] = {0.133f * s, 0.331f * std::sin(phi) - 0.199f, -0.331f * std::cos(phi) - 0.001f};
    }
    addRoadsterPolyline(mesh, roadsterPaint, 6, lip, 25, 0.006f);
    // 0.085006975 and 0.9999998 are the skin's swell and nose weight at its front edge.
    addRoadsterGrid(mesh, roadsterPaint, 14, 14, flip, [s](int i, int j) {
        const float u = gridStep(i, 14);
        const float top = -0.009f * u + 0.085006975f * std::sin(detail::pi * u) + 0.186f;
        const float y = -0.285f + gridStep(j, 14) * (top + 0.285f);
        return Vector3{s * (0.237f * u - 0.107f), y, -0.735f + wingPullBack(y + panelHeight) * 0.9999998f * u * u};
    });
    const float lampX = 0.005f * s;
    addRoadsterTube(mesh, roadsterPaint, 18, {lampX, 0.172f, -0.5f}, {lampX, 0.172f, -0.725f}, 0.091f, 0.082f);
    addRoadsterTube(mesh, roadsterChrome, 24, {lampX, 0.172f, -0.729f}, {lampX, 0.172f, -0.742f}, 0.086f, 0.082f);
    addRoadsterTube(mesh, roadsterHeadlampLens, 24, {lampX, 0.172f, -0.744f}, {lampX, 0.172f, -0.747f}, 0.074f);
    const Matrix id = roadsterIdentity();
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0.007f * s, 0.012f, -0.735f}, {0.105f, 0.045f, 0.025f},
                id);
    // The lens's front face is at z -0.755, ahead of the chrome box's at -0.7475, so it shows with
    // a chrome border round it.
    mesh.addBox(roadsterSideLampLens.color, roadsterSideLampLens.kind, {0.007f * s, 0.012f, -0.75f},
                {0.079f, 0.028f, 0.01f}, id);
    const Vector3 trim[3] = {{0.134f * s, 0.098f, -0.51f}, {0.136f * s, 0.093f, 0}, {0.132f * s, 0.08f, 0.724f}};
    addRoadsterPolyline(mesh, roadsterChrome, 6, trim, 3, 0.004f);
    addArchLiner(mesh, s, -0.332f, -0.001f);
}

void addRoadsterRearQuarter(MeshBuilder& mesh, float s)
{
    const bool flip = s > 0;
    addRoadsterGrid(mesh, roadsterPaint, 10, 28, flip, [s](int i, int j) {
        const float u = gridStep(i, 10);
        const float local = 1.23f * gridStep(j, 28) - 0.615f;
        const float z = local + quarterZ;
        const float h = quarterSkinHeight(u, z);
        return Vector3{s * (0.162f * u - 0.032f), h - panelHeight,
                       local - quarterPullBack(h) * tailWeight(z) * u * u};
    });
    addRoadsterGrid(mesh, roadsterPaint, 48, 8, flip, [s](int i, int j) {
        const float local = 1.23f * gridStep(i, 48) - 0.615f;
        const float z = local + quarterZ;
        const float w = gridStep(j, 8);
        const float top = quarterSkinHeight(1.0f, z) - panelHeight;
        // Square arch, by the same raised bottom row. The columns are 0.0256 apart, so the front
        // edge is really a slope between the column at -0.384 and the one at -0.359; the lip below
        // runs at -0.388 to cover it.
        const float bottom = std::fabs(local + 0.069f) < 0.306f ? 0.105f : -0.285f;
        const float y = bottom + w * (top - bottom);
        return Vector3{s * (0.13f - 0.025f * (1.0f - w)), y,
                       local - quarterPullBack(y + panelHeight) * tailWeight(z)};
    });
    // Corners are laid out as in the wing's nose cap, but this face looks toward +z, hence the
    // opposite flip. The tail weight is 1 at this edge and is left out of the product.
    addRoadsterGrid(mesh, roadsterPaint, 12, 14, !flip, [s](int i, int j) {
        const float u = gridStep(i, 12);
        const float top = -0.012f * u + 0.022f * std::sin(detail::pi * u) + 0.18f;
        const float y = -0.285f + gridStep(j, 14) * (top + 0.285f);
        return Vector3{s * (0.162f * u - 0.032f), y, 0.615f - quarterPullBack(y + panelHeight) * u * u};
    });
    const float lipX = 0.133f * s;
    const Vector3 lip[6] = {{lipX, -0.28f, -0.388f}, {lipX, 0.084f, -0.388f}, {lipX, 0.108f, -0.36f},
                            {lipX, 0.108f, 0.22f},   {lipX, 0.084f, 0.25f},   {lipX, -0.28f, 0.25f}};
    addRoadsterPolyline(mesh, roadsterPaint, 6, lip, 6, 0.006f);
    const Vector3 trim[3] = {{0.134f * s, 0.08f, -0.609f}, {0.136f * s, 0.069f, 0}, {0.13f * s, 0.041f, 0.6f}};
    addRoadsterPolyline(mesh, roadsterChrome, 6, trim, 3, 0.004f);
    const Matrix id = roadsterIdentity();
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0.08f * s, 0.259f, -0.54f}, {0.025f, 0.014f, 0.04f}, id);
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0.08f * s, 0.253913f, -0.43f}, {0.025f, 0.014f, 0.04f},
                id);
    addArchLiner(mesh, s, -0.4f, -0.069f);
}

}  // namespace korvale
