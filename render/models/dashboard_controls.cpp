/*
 * Finds where the dashboard panels and parking-brake levers of the vehicles stand in the world and
 * returns them as frames with an origin and three axes. Both collectors place the built-in jeep
 * first, through jeepFrame, and then scan world.parts in order. Panels are claimed per vehicle: a
 * set of vehicle ids lets an earlier source block later ones, and only a vehicle left unclaimed
 * falls back to panels at its seats. Levers have no such claim, so a vehicle with two driver seats
 * gets two.
 */
#include "render/models/dashboard_controls.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr uint32_t jeepDriverSeatComponent = 5;
// The reference height of a driver seat; taller pedestals raise their lever.
constexpr double referenceSeatHeight = 0.810356319;

bool onVehicle(const Part& part) { return part.onJeep || part.assemblyId > 0; }

// Parts on the jeep share id 0 with the jeep itself. Check onVehicle first, because a loose part
// with assemblyId 0 would come out as 0 too.
int32_t vehicleOf(const Part& part) { return part.onJeep ? 0 : part.assemblyId; }

// Matches the stored size on all three axes to within a millimetre; one axis outside that makes
// the seat non-standard.
bool isStandardDriverSeat(const Part& part)
{
    return part.kind == kindValue(PartKind::DriverSeat) && std::fabs(part.size.x - 0.46) <= 0.001
           && std::fabs(part.size.y - 0.58) <= 0.001 && std::fabs(part.size.z - 0.59) <= 0.001;
}

bool jeepHasDriverSeat(const World& world) { return world.hasJeepComponent(jeepDriverSeatComponent); }

ControlFrame jeepFrame(const World& world, const Vec3& point)
{
    const YawPitchRoll turn = yawPitchRollOf(world.jeepYaw, world.jeepPitch, world.jeepRoll);
    // vehicle and seat keep their default of 0, which marks the control as the jeep's own.
    ControlFrame frame;
    frame.origin = world.jeepPointToWorld(point);
    frame.xAxis = rotateYawPitchRoll(turn, Vec3{1.0, 0.0, 0.0});
    frame.yAxis = rotateYawPitchRoll(turn, Vec3{0.0, 1.0, 0.0});
    frame.zAxis = rotateYawPitchRoll(turn, Vec3{0.0, 0.0, 1.0});
    return frame;
}

}  // namespace

void addPartControlFrame(std::vector<ControlFrame>& list, const World& world, const Part& part, int32_t seat,
                         float pitch, const Vec3& offset)
{
    ControlFrame frame;
    frame.vehicle = vehicleOf(part);
    frame.seat = seat;
    frame.origin = world.partWorldPosition(part) + world.partVectorToWorld(part, offset);
    // The pitch is applied in the part's own frame before the part's rotation. In the other order
    // it would tilt about a world axis and go wrong on a turned vehicle.
    frame.xAxis = world.partVectorToWorld(part, rotateYawPitchRoll(0.0f, pitch, 0.0f, Vec3{1.0, 0.0, 0.0}));
    frame.yAxis = world.partVectorToWorld(part, rotateYawPitchRoll(0.0f, pitch, 0.0f, Vec3{0.0, 1.0, 0.0}));
    frame.zAxis = world.partVectorToWorld(part, rotateYawPitchRoll(0.0f, pitch, 0.0f, Vec3{0.0, 0.0, 1.0}));
    list.push_back(frame);
}

std::vector<ControlFrame> collectDashboardPanels(const World& world)
{
    std::vector<ControlFrame> panels;
    std::set<int32_t> withPanel;
    if (jeepHasDriverSeat(world)) {
        panels.push_back(jeepFrame(world, Vec3{0.24, 1.14, -0.255}));
        // Claiming id 0 also keeps a dashboard part mounted on the jeep from adding a second
        // panel.
        withPanel.insert(0);
    }
    struct FixedDashboard {
        PartKind kind;
        Vec3 offset;
    };
    const FixedDashboard dashboards[] = {
        {PartKind::RoadsterDashboard, Vec3{0.23, -0.09, 0.1}},
        {PartKind::BusWindshield, Vec3{-0.2, -0.57, 0.3525}},
    };
    // The kinds form the outer loop, so a roadster dashboard beats a bus windshield on the same
    // vehicle wherever the two stand in world.parts.
    for (const FixedDashboard& dashboard : dashboards) {
        for (const Part& part : world.parts) {
            if (part.kind != kindValue(dashboard.kind) || !onVehicle(part) || withPanel.count(vehicleOf(part)) != 0) {
                continue;
            }
            addPartControlFrame(panels, world, part, 0, 0.0f, dashboard.offset);
            withPanel.insert(vehicleOf(part));
        }
    }
    // Seats of a vehicle without a fixed dashboard each get their own panel.
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::DriverSeat) || isStandardDriverSeat(part) || !onVehicle(part)
            || withPanel.count(vehicleOf(part)) != 0) {
            continue;
        }
        // The vehicle is deliberately not added to withPanel here, otherwise its second seat would
        // lose its panel. The part id tells the seats' panels apart.
        addPartControlFrame(panels, world, part, part.id, -0.3f, Vec3{-0.29, 0.44, -0.55});
    }
    return panels;
}

std::vector<ControlFrame> collectSeatedParkingLevers(const World& world)
{
    std::vector<ControlFrame> levers;
    if (jeepHasDriverSeat(world)) {
        levers.push_back(jeepFrame(world, Vec3{-0.83, 0.91, 0.42}));
    }
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::DriverSeat) || !onVehicle(part)) {
            continue;
        }
        Vec3 offset{0.27, -0.17, 0.07};
        if (!isStandardDriverSeat(part)) {
            const Vec3 size = partSize(part);
            // A tall pedestal lifts its lever by half of what it adds above the reference.
            const double lift = part.size.y > 1.0 ? (size.y - referenceSeatHeight) / 2.0 : 0.0;
            // The lever stands beside the seat, its distance following the width: size.x 0.6 gives
            // 0.365, while widths below 0.55 stay at 0.34 and those above 0.77 at 0.45. A pedestal
            // 1.21 high has a lift of about 0.2, which brings y from -0.23 to about -0.03.
            offset = {-std::clamp(0.5 * size.x + 0.065, 0.34, 0.45), -0.23 + lift, 0.07};
        }
        ControlFrame frame;
        frame.vehicle = vehicleOf(part);
        frame.seat = part.id;
        frame.origin = world.partWorldPosition(part) + world.partVectorToWorld(part, offset);
        frame.xAxis = world.partVectorToWorld(part, Vec3{1.0, 0.0, 0.0});
        frame.yAxis = world.partVectorToWorld(part, Vec3{0.0, 1.0, 0.0});
        frame.zAxis = world.partVectorToWorld(part, Vec3{0.0, 0.0, 1.0});
        levers.push_back(frame);
    }
    return levers;
}

}  // namespace korvale
