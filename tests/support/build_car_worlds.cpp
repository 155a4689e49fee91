/*
 * Builds a small car at rest with frame, seat, engine, tank and two axles, joined by one fuel line
 * and one drive link. drivenCarWorld takes that world and seats the player by naming the build and
 * the seat part.
 */
#include "tests/support/build_car_worlds.h"

#include <string>

#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "tests/support/records.h"

namespace korvale {

float flatGround(uint32_t, double, double)
{
    return 0.0f;
}

World buildCarWorld()
{
    using namespace buildcar;
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = car;
    build.simulated = true;
    build.controls.engineState = EngineState::Running;
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    // Every part but the frame hangs from the frame, whose parent is 0. The returned reference
    // points into the parts vector, so use it before the next add, which may move the storage.
    const auto add = [&world](int32_t id, int32_t kind, const Vec3& position) -> Part& {
        Part part = test::partOf(id, kind, car, position);
        part.parentPartId = id == frame ? 0 : frame;
        part.onRotatingFace = false;
        world.parts.push_back(part);
        return world.parts.back();
    };
    add(frame, 0, Vec3{0.0, 0.9, 0.0}).size = Vec3{1.4, 0.1, 3.0};
    add(seat, 14, Vec3{0.0, 1.3, 0.3});
    add(engine, 13, Vec3{0.0, 1.25, -0.9});
    add(tank, 61, Vec3{0.4, 1.1, 1.0}).contents = FluidMixture{0.0f, 40.0f, 0.0f, 0.0f, true};
    for (const int32_t axle : {frontAxle, rearAxle}) {
        Part& part = add(axle, 5, Vec3{0.0, axleHeight, axle == frontAxle ? -1.2 : 1.2});
        part.flags = 3u;
        part.size = Vec3{1.6, 0.2, 0.2};
    }
    // Above the highest id used here, 6, so parts added later cannot clash.
    world.nextPartId = 10;
    world.fuelLines.push_back(FuelLine{tank, engine, {}});
    world.mechanicalLinks.push_back(MechanicalLink{engine, rearAxle, mechanicalDriveLink});
    return world;
}

World drivenCarWorld()
{
    World world = buildCarWorld();
    world.inDriverSeat = true;
    world.seatAssemblyId = buildcar::car;
    world.seatPartId = buildcar::seat;
    return world;
}

}  // namespace korvale
