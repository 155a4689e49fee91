/*
 * Builds worlds around one small mechanism, a bearing with a plank arm on its rotating face.
 * bearingAt and armOn make the two parts both for the rig in a build and for the one standing free
 * or on the jeep, so their geometry stays the same. poweredRigWorld takes the finished
 * mechanismRigWorld and alters it, finding the parts by id.
 */
#include "tests/support/mechanism_worlds.h"

#include <numbers>

#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "tests/support/records.h"

namespace korvale {

namespace {

Part bearingAt(const Vec3& position, int32_t assemblyId)
{
    Part bearing = test::partOf(mechanismrig::bearing, kindValue(PartKind::Bearing), assemblyId, position);
    bearing.bearingMode = bearingModeFree;
    bearing.roll = -std::numbers::pi_v<float> / 2.0f;  // its y axis along +x
    return bearing;
}

Part armOn(const Vec3& bearingPosition, int32_t assemblyId)
{
    // With the pivot at (0, 2, 0) the arm's centre comes to (0, 2, -1).
    Part arm = test::partOf(mechanismrig::arm, kindValue(PartKind::WeatheredPlank), assemblyId,
                            bearingPosition + Vec3{0.0, 0.0, -1.0});
    arm.parentPartId = mechanismrig::bearing;
    arm.onRotatingFace = true;
    return arm;
}

}  // namespace

World mechanismRigWorld()
{
    using namespace mechanismrig;
    World world;
    world.jeepPresent = false;
    Assembly rig;
    rig.id = build;
    world.assemblies.push_back(rig);
    world.nextAssemblyId = 2;
    const Vec3 pivot{0.0, pivotY, 0.0};
    world.parts.push_back(bearingAt(pivot, build));
    world.parts.push_back(armOn(pivot, build));
    world.parts.push_back(test::partOf(engine, kindValue(PartKind::GasolineEngine1600), build, Vec3{0.0, 1.0, 1.0}));
    // Parts added later start at 10, well clear of the rig's ids 1 to 3.
    world.nextPartId = 10;
    return world;
}

World poweredRigWorld()
{
    using namespace mechanismrig;
    World world = mechanismRigWorld();
    // Moves the arm from 1 m out to a point 0.3 m along the bearing's own axis, where its weight
    // has no lever.
    world.findPart(arm)->position = Vec3{0.3, pivotY, 0.0};
    world.findPart(bearing)->bearingMode = bearingModePowered;
    world.mechanicalLinks.push_back(MechanicalLink{engine, bearing, mechanicalDriveLink});
    world.assemblies[0].controls.engineState = EngineState::Running;
    world.inDriverSeat = true;
    world.seatAssemblyId = build;
    return world;
}

World freeMechanismWorld(double distance, bool onJeep)
{
    World world;
    world.playerPosition = Vec3{0.0, 0.0, 0.0};
    world.jeepPresent = onJeep;
    // On the jeep the pivot is given in the jeep's frame, so the distance goes into jeepPosition
    // alone. For distance 5 the pivot is (0, 2, 0) with the jeep at (5, 0, 0); standing free it is
    // (5, 2, 0).
    const Vec3 pivot = onJeep ? Vec3{0.0, mechanismrig::pivotY, 0.0} : Vec3{distance, mechanismrig::pivotY, 0.0};
    world.jeepPosition = Vec3{distance, 0.0, 0.0};
    world.parts.push_back(bearingAt(pivot, 0));
    world.parts.push_back(armOn(pivot, 0));
    // Bearing and arm must agree on onJeep, or they would be placed in different frames.
    for (Part& part : world.parts) {
        part.onJeep = onJeep;
    }
    world.nextPartId = 10;
    return world;
}

float groundFarBelow(uint32_t, double, double)
{
    return -100.0f;
}

}  // namespace korvale
