// The water of an oasis, built from the bare terrain around the site's floor.

#include "world/oasis_water.h"

#include <algorithm>
#include <cmath>

#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Shapes the pond of an oasis from terrain heights. oasisWaterBody takes the water level from the
// lowest point of the rim, then walks the hollow in one-metre cells and passes two ground
// triangles per cell to clipTriangleToWater, which adds their submerged part to the surface. The
// clip reads body.level, so the level has to be final before the first cell. The shore is then
// found by stepping outward from the centre against that same level.
constexpr float pi = 3.1415927f;
constexpr int shoreDirections = 72;

}  // namespace

// Walks the three edges in order, keeping corners strictly below the level and adding a point
// where an edge changes sides, which leaves 0, 3 or 4 points. Corner heights 0, 0 and 2 with level
// 1 give two corners and two crossings at s = 0.5, so two triangles.
void clipTriangleToWater(OasisWaterBody& body, const std::array<Vec3, 3>& triangle)
{
    const double level = body.level;
    // Each edge emits at most its start and one crossing.
    std::array<Vec3, 6> polygon;
    std::size_t count = 0;
    for (std::size_t e = 0; e < 3; ++e) {
        const Vec3& a = triangle[e];
        const Vec3& b = triangle[(e + 1) % 3];
        const bool aBelow = a.y < level;
        const bool bBelow = b.y < level;
        if (aBelow) {
            polygon[count++] = {a.x, level, a.z};
        }
        if (aBelow != bBelow) {
            // The ends lie on different sides of the level here, so b.y - a.y cannot be 0.
            const double s = static_cast<float>((level - a.y) / (b.y - a.y));
            polygon[count++] = {a.x + (b.x - a.x) * s, level, a.z + (b.z - a.z) * s};
        }
    }
    // Compares i + 1 with count because count is unsigned and may be 0.
    for (std::size_t i = 1; i + 1 < count; ++i) {
        body.surface.push_back(polygon[0]);
        body.surface.push_back(polygon[i]);
        body.surface.push_back(polygon[i + 1]);
    }
}

OasisWaterBody oasisWaterBody(const World& world, const PointOfInterest& site)
{
    OasisWaterBody body;
    body.centre = {site.x, site.y, site.z};
    if (site.kind != kindValue(SiteKind::Oasis)) {
        return body;
    }
    const auto height = [&](double x, double z) { return terrainHeight(world.seed, world.generation, x, z); };
    const Vec3 c = body.centre;

    float rim = 1e9f;
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(2 * i) * pi / 40.0f;
        rim = std::min(rim, height(c.x + static_cast<double>(std::cos(a) * 23.0f),
                                   c.z + static_cast<double>(std::sin(a) * 23.0f)));
    }
    const float depth = static_cast<float>(std::max(0.0, static_cast<double>(rim) - c.y));
    // Just over half the depth, held between 0.015 and 0.45 m above the floor: a rim 0.6 m up
    // gives 0.33 m, a rim 1 m up gives 0.45 m, and a rim below the floor still gives 0.015 m.
    body.level = static_cast<float>(static_cast<double>(std::clamp(0.55f * depth, 0.015f, 0.45f)) + c.y);
    body.radiusX = 23.0f;
    body.radiusZ = 23.0f;

    for (int j = -23; j <= 22; ++j) {
        for (int k = -23; k <= 22; ++k) {
            const float fk = static_cast<float>(k) + 0.5f;
            const float fj = static_cast<float>(j) + 0.5f;
            // Keeps cells whose centre lies within 22 m of the middle (484 is 22 squared).
            if (fk * fk + fj * fj > 484.0f) {
                continue;
            }
            const auto corner = [&](int dk, int dj) {
                const double x = c.x + static_cast<double>(k + dk);
                const double z = c.z + static_cast<double>(j + dj);
                return Vec3{x, static_cast<double>(height(x, z)), z};
            };
            const Vec3 p00 = corner(0, 0);
            const Vec3 p10 = corner(1, 0);
            const Vec3 p11 = corner(1, 1);
            const Vec3 p01 = corner(0, 1);
            clipTriangleToWater(body, {p00, p10, p11});
            clipTriangleToWater(body, {p00, p11, p01});
        }
    }

    const float wet = body.level + 0.015f;
    body.shore.reserve(shoreDirections);
    body.decoration.reserve(shoreDirections / 2);
    for (int h = 0; h < shoreDirections; ++h) {
        const float a = static_cast<float>(2 * h) * pi / 72.0f;
        const float ca = std::cos(a);
        const float sa = std::sin(a);
        float r = 1.0f;
        // Steps outward by 0.25 m until the ground is at least 0.015 m above the water; a
        // direction that stays wet stops at 22 m.
        for (;;) {
            const float x = static_cast<float>(c.x + static_cast<double>(ca * r));
            const float z = static_cast<float>(c.z + static_cast<double>(sa * r));
            if (height(x, z) >= wet) {
                break;
            }
            r += 0.25f;
            if (!(r < 22.0f)) {
                break;
            }
        }
        const double sx = c.x + static_cast<double>(ca * r);
        const double sz = c.z + static_cast<double>(sa * r);
        body.shore.push_back({sx, static_cast<double>(height(sx, sz)), sz});
        if (h % 2 == 0) {
            // Drawn from the site id and the direction, so a site keeps the same distances each
            // time.
            const float r2 = frac24(site.id + static_cast<uint64_t>(h)) * 4.0f + 1.0f;
            const double dx = sx + static_cast<double>(ca * r2);
            const double dz = sz + static_cast<double>(sa * r2);
            body.decoration.push_back({dx, static_cast<double>(height(dx, dz)), dz});
        }
    }
    return body;
}

}  // namespace korvale
