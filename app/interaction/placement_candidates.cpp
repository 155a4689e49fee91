#include "app/core/app.h"

// Only the built-in jeep's body is taken as a vehicle target without the jeep-mount
// toggle: a build's part is a target because the aim names it, and bare ground beside a
// vehicle is never one.

#include <cmath>

namespace korvale {

PlacementCandidates App::placementCandidates(float reach)
{
    PlacementCandidates result;
    if (!std::isfinite(reach) || reach <= 0.0f) {
        return result;
    }
    const ViewCamera camera = aimCamera();
    const Vec3 ray = camera.target - camera.position;
    const double rayLength = length(ray);
    if (rayLength <= 0.0) {
        return result;
    }
    bool jeepHit = false;
    int32_t partId = 0;
    const AimHit hit = renderer.pickAimTarget(world, world.jeepPresent, &jeepHit, &partId, reach, camera.position,
                                              ray * (1.0 / rayLength), -1, nullptr, nullptr);
    if (!hit.hit) {
        return result;
    }
    PlacementTarget target;
    target.point = hit.point;
    target.normal = hit.normal;
    target.partId = world.findPart(partId) != nullptr ? partId : 0;
    target.hitSurface = true;
    target.hitJeep = jeepHit;
    result.candidates.push_back(target);
    result.automaticVehicleTarget = jeepHit && world.jeepPresent;
    return result;
}

}  // namespace korvale
