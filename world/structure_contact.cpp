// The landmark kinds keep hand-drawn wall plans in the site's frame (sites are never
// rotated); every other site kind is tested against the boxes of its building that
// reach into the band a standing body occupies.

#include "world/structure_contact.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/static_boxes.h"
#include "world/world.h"

namespace korvale {

namespace {

// An axis-aligned wall rectangle relative to the site, metres.
struct WallRect {
    // Each pair must run low to high, because touchesPlan passes it to std::clamp, which is
    // undefined when the bounds are swapped.
    float x0, x1, z0, z1;
};

const std::vector<WallRect>& wallPlan(int32_t kind)
{
    // The two pieces at z = -5 leave an opening from x = -1.4 to 1.4, so a disc centred there
    // touches them once its radius reaches about 1.4 m.
    static const std::vector<WallRect> fuelStation{
        {-8.175f, -7.825f, -16.0f, -5.0f}, {7.825f, 8.175f, -16.0f, -5.0f},
        {-8.0f, 8.0f, -16.175f, -15.825f}, {-8.0f, -1.4f, -5.175f, -4.825f},
        {1.4f, 8.0f, -5.175f, -4.825f},
        // posts
        {-9.16f, -8.84f, 0.84f, 1.16f}, {-9.16f, -8.84f, 12.84f, 13.16f},
        {8.84f, 9.16f, 0.84f, 1.16f}, {8.84f, 9.16f, 12.84f, 13.16f},
        // pump islands
        {-3.5f, -2.5f, 6.4f, 7.6f}, {2.5f, 3.5f, 6.4f, 7.6f},
    };
    static const std::vector<WallRect> diner{
        {-8.175f, -7.825f, -5.0f, 5.0f}, {7.825f, 8.175f, -5.0f, 5.0f},
        {-8.0f, 8.0f, -5.175f, -4.825f}, {-8.0f, -1.5f, 4.825f, 5.175f},
        {1.5f, 8.0f, 4.825f, 5.175f},
    };
    static const std::vector<WallRect> posts{
        {-3.2f, -2.8f, -3.2f, -2.8f}, {-3.2f, -2.8f, 2.8f, 3.2f},
        {2.8f, 3.2f, -3.2f, -2.8f}, {2.8f, 3.2f, 2.8f, 3.2f},
    };
    static const std::vector<WallRect> junkyard{
        {-7.175f, -6.825f, -6.0f, 4.0f}, {6.825f, 7.175f, -6.0f, 4.0f},
        {-7.0f, 7.0f, -6.175f, -5.825f},
    };
    switch (kind) {
    case kindValue(SiteKind::FuelStation): return fuelStation;
    case kindValue(SiteKind::Diner): return diner;
    case kindValue(SiteKind::WaterTower): return posts;
    // Only Junkyard gets here, since the caller drops negative kinds and sends those above
    // Junkyard to touchesBuilding.
    default: return junkyard;
    }
}

// Moves the disc centre into the site's frame and measures to the nearest point of each rectangle;
// r2 is the squared radius, which saves a square root.
bool touchesPlan(const PointOfInterest& site, double x, double z, double r2)
{
    const float dx = static_cast<float>(x - site.x);
    const float dz = static_cast<float>(z - site.z);
    for (const WallRect& wall : wallPlan(site.kind)) {
        // Zero while the centre lies within the wall's span on this axis. At the fuel station dx =
        // -7, dz = -10 is 0.825 m from the wall ending at x = -7.825, so a 1 m disc touches: 0.68
        // <= 1.
        const double ex = static_cast<double>(dx) - std::clamp(dx, wall.x0, wall.x1);
        const double ez = static_cast<double>(dz) - std::clamp(dz, wall.z0, wall.z1);
        if (ex * ex + ez * ez <= r2) {
            return true;
        }
    }
    return false;
}

bool touchesBuilding(const World& world, const PointOfInterest& site, double x, double z, double r2)
{
    for (const StaticBox& box : buildingCollisionBoxes(world, site)) {
        const Vec3 ax = rotateYawPitchRoll(box.yaw, box.pitch, box.roll, {1.0, 0.0, 0.0});
        const Vec3 ay = rotateYawPitchRoll(box.yaw, box.pitch, box.roll, {0.0, 1.0, 0.0});
        const Vec3 az = rotateYawPitchRoll(box.yaw, box.pitch, box.roll, {0.0, 0.0, 1.0});
        // Half extents of the upright box enclosing the turned one: a 4 by 2 m footprint turned 45
        // degrees gets hx = 0.5 * (0.707 * 4 + 0.707 * 2), about 2.12.
        const double hx = 0.5 * (std::fabs(ax.x) * box.size.x + std::fabs(ay.x) * box.size.y +
                                 std::fabs(az.x) * box.size.z);
        const double hy = 0.5 * (std::fabs(ax.y) * box.size.x + std::fabs(ay.y) * box.size.y +
                                 std::fabs(az.y) * box.size.z);
        const double hz = 0.5 * (std::fabs(ax.z) * box.size.x + std::fabs(ay.z) * box.size.y +
                                 std::fabs(az.z) * box.size.z);
        // Only what reaches into the band from 0.2 m to 2.5 m above the site's floor.
        if (!(site.y + 0.2 < box.center.y + hy && box.center.y - hy <= site.y + 2.5)) {
            // A box whose top is exactly 0.2 m up is skipped, while one whose underside is exactly
            // at 2.5 m still counts.
            continue;
        }
        const double ex = x - std::clamp(x, box.center.x - hx, box.center.x + hx);
        const double ez = z - std::clamp(z, box.center.z - hz, box.center.z + hz);
        if (ex * ex + ez * ez <= r2) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool World::touchesStructureWalls(double x, double z, float radius) const
{
    // Unusable input answers as a contact; a radius of zero is accepted and tests a single point.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(radius) || radius < 0.0f ||
        radius > maxWallContactRadius) {
        return true;
    }
    // The farthest plan corner is about 18.1 m from its site, so even a 10 m disc reaches it well
    // inside the search radius.
    const std::vector<PointOfInterest> sites = pointsOfInterestNear(wallContactSearchRadius, {x, 0.0, z});
    const double r2 = radius * radius;
    for (const PointOfInterest& site : sites) {
        // A negative kind would otherwise pass the comparison below and be given the junkyard
        // plan.
        if (site.kind < 0) {
            continue;
        }
        if (site.kind <= kindValue(SiteKind::Junkyard) ? touchesPlan(site, x, z, r2)
                                                       : touchesBuilding(*this, site, x, z, r2)) {
            return true;
        }
    }
    return false;
}

}  // namespace korvale
