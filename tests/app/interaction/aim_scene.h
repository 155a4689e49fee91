#pragma once
// Small scenes for the aim queries and the handlers that use them, on the loaded App
// of the camera tests: targets placed relative to the player's feet, the view turned
// onto a point.

#include <cmath>

#include "app/core/app.h"
#include "tests/app/core/camera_scene.h"

namespace korvale::aimtest {

// Turns the view (on foot or seated) until its centre ray passes through the point:
// each round corrects yaw and pitch by the angles still between the ray and the point.
inline void aimViewAt(App& app, const Vec3& point)
{
    for (int round = 0; round < 8; ++round) {
        const ViewRay ray = centreRay(app.viewCamera());
        const Vec3 want = point - ray.origin;
        const double wantLength = length(want);
        const Vec3 u = want * (1.0 / wantLength);
        const Vec3 d = ray.direction;
        app.world.playerYaw += static_cast<float>(std::atan2(-u.x, -u.z) - std::atan2(-d.x, -d.z));
        app.world.playerPitch += static_cast<float>(std::asin(u.y) - std::asin(d.y));
    }
}

// An open-ground world at (x, z) with the player standing there, facing -z.
inline World openGroundAt(double x, double z)
{
    World world = cameratest::openGroundWorld();
    world.playerPosition = Vec3{x, world.groundHeight(x, z), z};
    return world;
}

// The player's eye height above the feet, a little under the eye: where targets go.
constexpr double targetHeight = 1.5;

}  // namespace korvale::aimtest
