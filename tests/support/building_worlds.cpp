/*
 * Sets up worlds with hand-placed builds, loose parts, storage regions and radios, in the world,
 * build or jeep frame. yardWorld gives the open ground and parked jeep to which the plank, roll
 * bar and two-build worlds add their parts through addPart and addRadio. The lamp world instead
 * measures its height from the camp shelter's roof.
 */
#include "tests/support/building_worlds.h"

#include <cmath>

#include "sim/construction/build_support.h"
#include "sim/construction/part_geometry.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"

namespace korvale {

namespace {

constexpr Vec3 yardJeep{openGroundX + 6.0, 0.0, openGroundZ};

// Sets the counter to id + 1 without looking at its old value, so ids must be added in rising
// order: 3 and then 2 would leave it at 3, an id in use. The reference holds only until the next
// part is added.
Part& addPart(World& world, int32_t id, PartKind kind, int32_t assemblyId, const Vec3& position)
{
    world.parts.push_back(test::partOf(id, kindValue(kind), assemblyId, position));
    world.nextPartId = id + 1;
    return world.parts.back();
}

RadioBeacon& addRadio(World& world, int32_t id, int32_t supportPartId, const Vec3& position)
{
    RadioBeacon radio;
    radio.id = id;
    radio.supportPartId = supportPartId;
    radio.position = position;
    world.beacons.push_back(radio);
    world.nextBeaconId = id + 1;
    return world.beacons.back();
}

// Height of the shelter roof's triangle over (x, z), relative to the shelter.
double roofHeightAt(double x, double z)
{
    // Cells are 0.4 by 0.375 m, counted from the corner at (-4, -3). For (0.1, 0) the cell is (10,
    // 8) with fx = 0.25 and fz = 0, so the height is a quarter of the way from y00 to y10.
    const int i = static_cast<int>(std::floor((x + 4.0) / 0.4));
    const int j = static_cast<int>(std::floor((z + 3.0) / 0.375));
    const double fx = (x + 4.0) / 0.4 - i;
    const double fz = (z + 3.0) / 0.375 - j;
    const double y00 = campShelterRoofPoint(i, j).y;
    const double y10 = campShelterRoofPoint(i + 1, j).y;
    const double y01 = campShelterRoofPoint(i, j + 1).y;
    const double y11 = campShelterRoofPoint(i + 1, j + 1).y;
    // Cells split along the diagonal from (i, j) to (i + 1, j + 1).
    if (fx >= fz) {
        return y00 + fx * (y10 - y00) + fz * (y11 - y10);
    }
    return y00 + fz * (y01 - y00) + fx * (y11 - y01);
}

}  // namespace

World tiltedFrameWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    Assembly& build = test::addBuild(world, 1, {10.0, 1.0, -5.0});
    build.yaw = 0.7f;
    build.pitch = 0.2f;
    build.roll = -0.3f;
    return world;
}

World yardWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepComponentMask = maxJeepComponentMask;
    world.jeepPosition = {yardJeep.x, world.groundHeight(yardJeep.x, yardJeep.z), yardJeep.z};
    world.jeepYaw = 0.5f;
    world.playerPosition = {openGroundX, world.groundHeight(openGroundX, openGroundZ + 8.0), openGroundZ + 8.0};
    return world;
}

Part groundPart(const World& world, int32_t kind, double x, double z)
{
    Part part = test::partOf(0, kind, 0, {});
    part.position = {x, world.groundHeight(x, z) + partSize(part).y / 2.0, z};
    return part;
}

World threePlanksWorld()
{
    using namespace plankrig;
    World world = yardWorld();
    const double x = openGroundX - 15.0;
    const double z = openGroundZ - 15.0;
    // One height serves all four planks, so they stay level with each other even if the ground
    // varies between them.
    const double y = world.groundHeight(x, z) + 0.0625;
    addPart(world, first, PartKind::WeatheredPlank, 0, {x, y, z});
    addPart(world, middle, PartKind::WeatheredPlank, 0, {x + 0.375, y, z});
    addPart(world, last, PartKind::WeatheredPlank, 0, {x + 0.75, y, z});
    addPart(world, apart, PartKind::WeatheredPlank, 0, {x + 2.75, y, z});
    return world;
}

World jeepRollBarWorld()
{
    using namespace rollbarrig;
    World world = yardWorld();
    addPart(world, rollBar, PartKind::RollBar, 0, {0.0, 1.5, 0.5}).onJeep = true;
    Part& across = addPart(world, strut, PartKind::WeatheredPlank, 0, {0.0, 2.15, 0.5});
    across.onJeep = true;
    across.yaw = 1.5707964f;  // across the car
    addPart(world, bumper, PartKind::WeatheredPlank, 0, {0.0, 0.5, -2.5}).onJeep = true;
    // The same point as the roll bar, turned into world coordinates; onJeep is left alone, so the
    // plank overlaps the bar without being mounted.
    addPart(world, looseBlock, PartKind::WeatheredPlank, 0, world.jeepPointToWorld({0.0, 1.5, 0.5}));
    test::addRegion(world, crate, {1.0, 1.0, 0.2}, {1.5, 1.5, 0.7}).onJeep = true;
    test::addRegion(world, farCrate, {-0.5, 0.5, -3.0}, {0.0, 1.0, -2.5}).onJeep = true;
    addRadio(world, radio, strut, {0.0, 2.25, 0.5}).onJeep = true;
    return world;
}

World twoBuildsWorld()
{
    using namespace buildrig;
    World world = yardWorld();
    const double x = openGroundX;
    const double z = openGroundZ + 4.0;
    const double ground = world.groundHeight(x, z);
    test::addBuild(world, carried, {x, ground + 0.0625, z});
    // One plank width from the first build, so plank 3 at this origin meets plank 1 edge to edge.
    test::addBuild(world, target, {x + 0.375, ground + 0.0625, z});
    addPart(world, 1, PartKind::WeatheredPlank, carried, {});
    Part& second = addPart(world, 2, PartKind::WeatheredPlank, carried, {0.0, 0.0, 2.0});
    second.parentPartId = 1;
    // Halfway between the centres of planks 1 and 2, at z = 0 and z = 2.
    second.attachPoint = {0.0, 0.0, 1.0};
    addPart(world, 3, PartKind::WeatheredPlank, target, {});
    Storage& region = test::addRegion(world, cargo, {-0.25, 0.0625, 1.5}, {0.25, 0.5625, 2.0});
    region.assemblyId = carried;
    region.parentPartId = 2;
    addRadio(world, radio, 2, {0.0, 0.0625, 2.5}).assemblyId = carried;
    return world;
}

World lampUnderRoofWorld(double x, double z, double gap)
{
    World world;
    world.jeepPresent = false;
    world.campPosition = {0.0, world.groundHeight(0.0, 0.0), 0.0};
    // The shelter stands at x = z = 0, so shelter and world coordinates agree in x and z. The
    // lamp's ring is 0.225 m above its centre, hence the build's origin lies that far below the
    // ring point.
    const Vec3 ring{x, world.campPosition.y + roofHeightAt(x, z) - gap, z};
    test::addBuild(world, 1, ring - Vec3{0.0, 0.225, 0.0});
    addPart(world, 1, PartKind::HangingCampLamp, 1, {});
    return world;
}

}  // namespace korvale
