#include "sim/mechanics/vehicle_impact.h"

#include <cmath>

#include "world/world.h"

namespace korvale {

float World::recordVehicleImpact(int32_t vehicleId, const Vec3& linearChange, const Vec3& angularChange)
{
    // Angular change counts at 0.6 metres per radian.
    const double size = std::hypot(length(linearChange), 0.6 * length(angularChange));
    if (vehicleId < 0 || !std::isfinite(size) || size < 1e-7) {
        return static_cast<float>(size);
    }
    VehicleImpact& impact = vehicleImpacts[vehicleId];
    impact.vehicleId = vehicleId;
    impact.linearChange = impact.linearChange + linearChange;
    impact.angularChange = impact.angularChange + angularChange;
    if (static_cast<float>(size) > impact.peakSpeed) {
        impact.peakSpeed = static_cast<float>(size);
    }
    return static_cast<float>(size);
}

}  // namespace korvale
