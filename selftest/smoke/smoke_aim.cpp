/*
 * Turns the player's view toward a target by deriving yaw and pitch from the drawn eye, and
 * measures distances between points with height ignored.
 */
#include "selftest/smoke/smoke_aim.h"

#include <cmath>

#include "app/core/app.h"
#include "selftest/support/eye_placement.h"

namespace korvale {

void aimAt(App& app, const Vec3& target)
{
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    const ViewAngles angles = viewAnglesToward(eye, target, false);
    app.world.playerYaw = angles.yaw;
    app.world.playerPitch = angles.pitch;
}

double horizontalGap(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace korvale
