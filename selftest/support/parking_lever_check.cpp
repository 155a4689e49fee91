/*
 * Seats the player, finds the lever of that seat, aims at its grip, dispatches a click and aims
 * again where the grip should then be. The grip points are computed here from the lever's frame
 * and a brake state, while the aimed control comes from the App, so the reticle checks pass only
 * when the two agree. A working dispatch leaves the brake in the opposite state to the one it was
 * found in.
 */
#include "selftest/support/parking_lever_check.h"

#include <cmath>
#include <optional>
#include <string>

#include "app/core/app.h"
#include "render/models/dashboard_controls.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {


// Vehicle and seat must both match, so a lever of another seat in the same vehicle does not count.
std::optional<ControlFrame> seatLever(const World& world, int32_t vehicle, int32_t seatPart)
{
    for (const ControlFrame& lever : collectSeatedParkingLevers(world)) {
        if (lever.vehicle == vehicle && lever.seat == seatPart) {
            return lever;
        }
    }
    return std::nullopt;
}

}  // namespace

Vec3 leverGripLocal(bool applied)
{
    return rotateYawPitchRoll(0.0f, applied ? leverAppliedPitch : 0.0f, 0.0f, Vec3{0.0, 0.045, -0.26});
}

Vec3 leverGripWorld(const ControlFrame& lever, bool applied)
{
    const Vec3 l = leverGripLocal(applied);
    return lever.origin + lever.xAxis * l.x + lever.yAxis * l.y + lever.zAxis * l.z;
}

const char* parkingBrakeActionText(bool applied)
{
    return applied ? "Release parking brake" : "Apply parking brake";
}

bool toggledOnce(bool before, uint32_t countBefore, bool after, uint32_t countAfter)
{
    // A brake released at count 4 must end applied at count 5; the same flip at count 7 fails,
    // because the state alone cannot tell one toggle from three.
    return after != before && countAfter == countBefore + 1;
}

void dispatchDashboardClick(App& app, int32_t control)
{
    switch (control) {
    case 1:
        app.useIgnition();
        break;
    case 2:
        app.toggleHeadlights();
        break;
    case 3:
        app.soundHorn();
        break;
    case parkingBrakeControl:
        app.toggleParkingBrake();
        break;
    default:
        break;
    }
}

void checkLevers(App& app, FixtureReport& report, int32_t vehicle, int32_t seatPart,
                 const std::function<void(App&, int32_t)>& dispatch)
{
    World& world = app.world;
    world.inDriverSeat = true;
    world.inPassengerSeat = false;
    world.seatAssemblyId = vehicle;
    world.seatPartId = seatPart;
    world.seatSlot = 0;

    const std::optional<ControlFrame> lever = seatLever(world, vehicle, seatPart);
    if (!expect(report, lever.has_value(), "Every occupied driver seat exposes its own physical parking lever")) {
        return;
    }
    const bool before = world.isParkingBrakeSet(vehicle);
    const uint32_t countBefore = world.parkingBrakeChangeCount(vehicle);

    const Vec3 first = leverGripWorld(*lever, before);
    aimSeatedAtLever(app, first);
    expect(report, app.aimedDashboardControl() == parkingBrakeControl, "Looking at the visible grip selects the parking brake");
    const bool stateNow = app.world.isParkingBrakeSet(app.world.seatAssemblyId);
    expect(report,
           std::string(parkingBrakeActionText(stateNow)) == parkingBrakeActionText(before) && stateNow == before,
           "Hover text describes the current physical action");

    // Sends whatever control the reticle picked, so a missed aim normally fails the toggle check
    // as well.
    dispatch(app, app.aimedDashboardControl());
    expect(report,
           toggledOnce(before, countBefore, app.world.isParkingBrakeSet(vehicle),
                       app.world.parkingBrakeChangeCount(vehicle)),
           "LMB control dispatch toggles that body exactly once");

    const Vec3 second = leverGripWorld(*lever, !before);
    // The grip lies about 0.264 m from the lever's origin, so a 0.65 rad swing moves it 2 x 0.264
    // x sin(0.325), about 0.169 m, when the frame's axes are unit length.
    expect(report, length(first - second) > leverGripTravel, "Applied and released handle positions visibly differ");
    aimSeatedAtLever(app, second);
    expect(report, app.aimedDashboardControl() == parkingBrakeControl, "The reticle follows the handle after it moves");
}

}  // namespace korvale
