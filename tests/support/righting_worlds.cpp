/*
 * Lays a small wheeled build on its side by rolling the whole assembly, while its parts keep
 * upright coordinates in the build's frame. Both wheels come from one helper, and the second is
 * added to a world that already holds the build and frame it refers to.
 */
#include "tests/support/righting_worlds.h"

#include <numbers>

#include "tests/support/records.h"
#include "world/terrain.h"

namespace korvale {

namespace {

using test::partOf;

constexpr float quarterTurn = std::numbers::pi_v<float> / 2.0f;

void addWheelOnBearing(World& world, int32_t bearingId, int32_t wheelId, double side, double lift)
{
    // The side factor mirrors the pair across the frame: 1 puts the bearing at x 0.55 and the
    // wheel at 0.75, -1 puts them at -0.55 and -0.75.
    Part bearing = partOf(bearingId, kindValue(PartKind::Bearing), rightingrig::build, Vec3{0.55 * side, lift, 0.0});
    bearing.parentPartId = rightingrig::frame;
    bearing.bearingMode = 0;
    bearing.roll = -quarterTurn;  // turns about the build's x axis
    bearing.size = Vec3{0.2, 0.2, 0.2};
    world.parts.push_back(bearing);
    Part wheel = partOf(wheelId, kindValue(PartKind::Wheel), rightingrig::build, Vec3{0.75 * side, lift, 0.0});
    wheel.parentPartId = bearingId;
    wheel.onRotatingFace = true;
    wheel.size = Vec3{0.25, 0.8, 0.8};
    world.parts.push_back(wheel);
}

}  // namespace

World tippedBuildWorld()
{
    using namespace rightingrig;
    World world;
    world.jeepPresent = false;
    constexpr double x = 5.0;
    constexpr double z = -20.0;
    Assembly tipped;
    tipped.id = build;
    tipped.position = Vec3{x, terrainHeight(world.seed, world.generation, x, z), z};
    tipped.yaw = 0.3f;
    tipped.roll = -quarterTurn;
    world.assemblies.push_back(tipped);
    world.nextAssemblyId = 2;

    Part plank = partOf(frame, kindValue(PartKind::WeatheredPlank), build, Vec3{0.0, 0.8, 0.0});
    plank.size = Vec3{1.0, 0.05, 2.0};
    world.parts.push_back(plank);
    addWheelOnBearing(world, bearing, wheel, 1.0, wheelCentreY);
    // Starts beyond ids 4 and 5, which addSecondWheel uses without touching this counter.
    world.nextPartId = 10;

    world.playerPosition = tipped.position + Vec3{3.0, 0.0, 0.0};
    return world;
}

void addSecondWheel(World& world, double lift)
{
    addWheelOnBearing(world, 4, 5, -1.0, lift);
}

}  // namespace korvale
