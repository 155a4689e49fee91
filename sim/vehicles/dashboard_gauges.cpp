/*
 * Turns a vehicle's state into dial values, and fits the factory gauges as ordinary parts. For the
 * HUD, World::dashboardGaugeReadings walks the part list, asks World::dashboardReadout about each
 * gauge of the vehicle and folds the valid answers into one record. World::fitDashboardGauges
 * takes a layout for the given dashboard and appends the gauge kinds the vehicle lacks. Vehicle id
 * 0 means the jeep and a positive id means a build. Reading leaves the World unchanged; fitting
 * adds parts and uses up part ids.
 */
#include "sim/vehicles/dashboard_gauges.h"

#include <algorithm>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/vehicles/pose_angles.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// The fraction is clamped but the value is not: 200 km/h on the 180 km/h dial still reads 200
// while the needle rests at 1.
GaugeReading reading(float value, float fraction, const char* unit, bool lit)
{
    return {true, lit, value, std::clamp(fraction, 0.0f, 1.0f), unit};
}

// Condition is not looked at, so a broken gauge still counts as fitted and a broken driver's seat
// still counts as a seat.
bool vehicleHasPartOfKind(const World& world, int32_t vehicleId, int32_t kind)
{
    return std::any_of(world.parts.begin(), world.parts.end(), [vehicleId, kind](const Part& part) {
        return part.kind == kind && partBelongsToVehicle(part, vehicleId);
    });
}

}  // namespace

bool isGaugePartKind(int32_t kind)
{
    // The range test depends on enum order: a kind inserted between the tachometer and the
    // odometer would become a gauge here.
    return kind == kindValue(PartKind::Speedometer) || kind == kindValue(PartKind::FuelGauge)
        || (kind >= kindValue(PartKind::Tachometer) && kind <= kindValue(PartKind::Odometer));
}

Vec3 fixedComponentSize(int32_t kind)
{
    // Radiators and batteries are matched as one run of enum values too, so reordering the enum
    // changes which kinds have a fixed size.
    const bool fixed = kind == kindValue(PartKind::DieselEngine5900) || kind == kindValue(PartKind::DieselEngine7600)
        || (kind >= kindValue(PartKind::CompactRadiator) && kind <= kindValue(PartKind::Battery100Ah))
        || isGaugePartKind(kind);
    return fixed ? partKindDefaultSize(kind) : Vec3{};
}

std::vector<GaugeSlot> dashboardGaugeLayout(const Part* dashboard)
{
    const int32_t speedometer = kindValue(PartKind::Speedometer);
    const int32_t fuelGauge = kindValue(PartKind::FuelGauge);
    if (dashboard == nullptr) {
        return {{speedometer, {-0.3, 1.5, -0.53}, 0.0f, -0.3f, 0.0f},
                {fuelGauge, {0.02, 1.48, -0.53}, 0.0f, -0.3f, 0.0f}};
    }
    if (dashboard->kind == kindValue(PartKind::BusWindshield)) {
        return {{speedometer, {-0.82, -0.27, 0.05}, 0.0f, -0.4f, 0.0f},
                {fuelGauge, {-0.53, -0.29, 0.05}, 0.0f, -0.4f, 0.0f}};
    }
    return {};
}

GaugeReading World::dashboardReadout(const Part& gauge) const
{
    // The negated comparison also refuses a NaN condition.
    if (!isGaugePartKind(gauge.kind) || !(gauge.condition > 0.0f)) {
        return {};
    }
    int32_t vehicle = 0;
    bool headlights = false;
    if (gauge.assemblyId > 0) {
        // A build needs a driver's seat before its gauges work, however intact the gauges are.
        if (assemblyById(gauge.assemblyId) == nullptr
            || !vehicleHasPartOfKind(*this, gauge.assemblyId, kindValue(PartKind::DriverSeat))) {
            return {};
        }
        vehicle = gauge.assemblyId;
        // A build's headlight state is bit 0 of the flags on an intact bonnet or roadster floor;
        // one such part is enough.
        headlights = std::any_of(parts.begin(), parts.end(), [vehicle](const Part& part) {
            return part.assemblyId == vehicle
                && (part.kind == kindValue(PartKind::BusBonnet) || part.kind == kindValue(PartKind::RoadsterFloor))
                && (part.flags & 1u) != 0u && part.condition > 0.0f;
        });
    } else {
        if (!gauge.onJeep || !jeepPresent) {
            return {};
        }
        headlights = jeepHeadlights;
    }
    const bool lit = headlights && hasStarterPower(vehicle);
    if (gauge.kind == kindValue(PartKind::Speedometer)) {
        // 25 m/s gives 90 km/h, which puts the needle at 0.5.
        const float kmh = vehicleSpeed(vehicle) * 3.6f;
        return reading(kmh, kmh / 180.0f, "km/h", lit);
    }
    if (gauge.kind == kindValue(PartKind::FuelGauge)) {
        // A vehicle without tank capacity reads 0 % and remains a valid reading, so the division
        // by capacity is skipped.
        const FuelSummary fuel = vehicleFuelSummary(vehicle);
        const float share =
            fuel.capacityLitres > 0.0f ? std::clamp(fuel.liquidLitres / fuel.capacityLitres, 0.0f, 1.0f) : 0.0f;
        return reading(100.0f * share, share, "%", lit);
    }
    // Fetched after the speed and fuel dials, which therefore still work on a vehicle that has no
    // controls record.
    const VehicleControls* controls = constVehicleControls(vehicle);
    if (controls == nullptr) {
        return {};
    }
    switch (static_cast<PartKind>(gauge.kind)) {
    case PartKind::Tachometer:
        return reading(controls->rpm, controls->rpm / 6000.0f, "RPM", lit);
    case PartKind::OilTemperatureGauge:
        return reading(controls->oilTemperature, controls->oilTemperature / 150.0f, "C", lit);
    case PartKind::OilLevelGauge: {
        const float level = oilLevelFraction(vehicle);
        return reading(100.0f * level, level, "%", lit);
    }
    case PartKind::CoolantLevelGauge: {
        const BatteryState supply = vehicleBatteryState(vehicle);
        const float percent =
            supply.radiatorCapacity > 0.0f ? 100.0f * supply.radiatorWater / supply.radiatorCapacity : 0.0f;
        return reading(percent, percent / 100.0f, "%", lit);
    }
    case PartKind::BatteryChargeGauge: {
        const float charge = vehicleBatteryState(vehicle).averageCharge;
        return reading(charge, charge / 100.0f, "%", lit);
    }
    // A gauge kind added to isGaugePartKind without a case of its own would land here and read as
    // an odometer.
    default:  // the odometer
        // The division is done in double before narrowing, and the needle stays at 0 because a
        // running total has no full scale.
        return reading(static_cast<float>(controls->odometer / 1000.0), 0.0f, "km", lit);
    }
}

DashboardReadings World::dashboardGaugeReadings(int32_t vehicleId) const
{
    // A negative id is read as the jeep.
    const int32_t vehicle = std::max(vehicleId, 0);
    DashboardReadings out;
    for (const Part& part : parts) {
        if (!isGaugePartKind(part.kind) || !partBelongsToVehicle(part, vehicle)) {
            continue;
        }
        const GaugeReading gauge = dashboardReadout(part);
        // Skipping an invalid gauge leaves the defaults standing: with a broken fuel gauge the
        // record keeps hasFuelGauge false and fuel at 100.
        if (!gauge.valid) {
            continue;
        }
        if (part.kind == kindValue(PartKind::Speedometer)) {
            // With several working speedometers the last in part order sets the speed; the fuel
            // gauge follows the same rule.
            out.hasSpeedometer = true;
            out.speed = gauge.value;
        } else if (part.kind == kindValue(PartKind::FuelGauge)) {
            out.hasFuelGauge = true;
            out.fuel = gauge.value;
        }
        out.lit = out.lit || gauge.lit;
    }
    return out;
}

void World::fitDashboardGauges(int32_t vehicleId, int32_t dashboardPartId)
{
    const Part* dashboard = nullptr;
    if (dashboardPartId != 0) {
        dashboard = findPart(dashboardPartId);
        if (dashboard == nullptr) {
            return;
        }
    }
    // A positive id needs an existing build and 0 needs a jeep in the World; a negative id is
    // refused.
    if (vehicleId > 0 ? assemblyById(vehicleId) == nullptr : (vehicleId < 0 || !jeepPresent)) {
        return;
    }
    const std::vector<GaugeSlot> layout = dashboardGaugeLayout(dashboard);
    // Copied before appending: the appends may move the part list.
    const bool onDashboard = dashboard != nullptr;
    const Part frame = onDashboard ? *dashboard : Part{};
    for (const GaugeSlot& slot : layout) {
        if (vehicleHasPartOfKind(*this, vehicleId, slot.kind)) {
            continue;
        }
        // Created and loaded Worlds are fitted unasked: a full part list or a spent id
        // counter gets no gauge rather than an invalid World.
        if (parts.size() >= maxParts || nextPartId < 1 || nextPartId > maxRecordId) {
            return;
        }
        Part gauge;
        gauge.id = nextPartId;
        gauge.kind = slot.kind;
        gauge.onJeep = vehicleId == 0;
        gauge.assemblyId = vehicleId;
        gauge.parentPartId = dashboardPartId;
        if (onDashboard) {
            // The slot is given in the dashboard's frame, so its offset turns with the dashboard
            // before being added to the dashboard's position.
            gauge.position = frame.position + rotateYawPitchRoll(frame.yaw, frame.pitch, frame.roll, slot.position);
            // Yaw, pitch and roll of two rotations cannot simply be added. The slot's axes are
            // turned by the dashboard's rotation and the combined angles are read back from the
            // result.
            const RotationAxes own = rotationAxes(slot.yaw, slot.pitch, slot.roll);
            const RotationAxes turned{rotateYawPitchRoll(frame.yaw, frame.pitch, frame.roll, own.x),
                                      rotateYawPitchRoll(frame.yaw, frame.pitch, frame.roll, own.y),
                                      rotateYawPitchRoll(frame.yaw, frame.pitch, frame.roll, own.z)};
            const PoseAngles angles = anglesOfAxes(turned);
            gauge.yaw = angles.yaw;
            gauge.pitch = angles.pitch;
            gauge.roll = angles.roll;
        } else {
            gauge.position = slot.position;
            gauge.yaw = slot.yaw;
            gauge.pitch = slot.pitch;
            gauge.roll = slot.roll;
        }
        gauge.attachPoint = gauge.position;
        parts.push_back(gauge);
        ++nextPartId;
        // Reported after each append, not once at the end, because the next slot may leave the
        // function early.
        notePartListChanged(*this);
    }
}

}  // namespace korvale
