/*
 * Builds two small worlds for collision tests by writing a few parts, a build and a chest into a
 * default World. Part and build ids come from the world's own counters, so the order of creation
 * fixes the ids that tests rely on. Heights start from the ground height at the open-ground point.
 */
#include "tests/support/collider_worlds.h"

#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"

namespace korvale {

namespace {

// Takes the next part id at once but leaves the append to the caller, who may first tie the panel
// to a build or the jeep.
Part panel(World& world, const Vec3& position)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = kindValue(PartKind::PlywoodPanel);
    part.position = position;
    part.size = {1.0, 0.5, 2.0};
    return part;
}

}  // namespace

World lowRoofWorld()
{
    World world;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    Part roof;
    roof.id = world.nextPartId++;
    roof.kind = kindValue(PartKind::WeatheredPlank);
    // The plank is 0.1 m thick, so a centre at 1.55 m puts its underside at 1.5 m.
    roof.position = {openGroundX, ground + 1.55, openGroundZ};
    roof.size = {3.0, 0.1, 3.0};
    world.parts.push_back(roof);
    world.playerPosition = {openGroundX, ground, openGroundZ};
    world.character.posture = Posture::Crouching;
    return world;
}

World ownersWorld()
{
    World world;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    world.jeepPosition = {openGroundX, ground, openGroundZ + 6.0};

    world.parts.push_back(panel(world, {openGroundX, ground + 1.0, openGroundZ}));

    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = {openGroundX + 3.0, ground, openGroundZ};
    world.assemblies.push_back(build);
    // This position is relative to the build, whose origin lies on the ground, so the panel again
    // ends up 1 m above it.
    Part onBuild = panel(world, {0.0, 1.0, 0.0});
    onBuild.assemblyId = build.id;
    world.parts.push_back(onBuild);

    Part onJeep = panel(world, {0.0, 1.0, 0.0});
    onJeep.onJeep = true;
    world.parts.push_back(onJeep);

    std::string message;
    world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {openGroundX - 3.5, ground, openGroundZ - 0.5},
                     {openGroundX - 2.5, ground + 0.5, openGroundZ + 0.5});
    return world;
}

}  // namespace korvale
