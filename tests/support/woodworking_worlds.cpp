/*
 * Sets up a piece of stock, a saw mount between two storage regions, and open ground for a dead
 * tree. Build, part and region ids come from the header's constants, so the part counter is moved
 * past them by hand.
 */
#include "tests/support/woodworking_worlds.h"

#include "sim/construction/part_kind.h"
#include "tests/support/building_worlds.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"
#include "world/points_of_interest.h"
#include "world/storage.h"

namespace korvale {

World stockWorld(int32_t kind, const Vec3& size)
{
    World world = yardWorld();
    const double x = openGroundX - 10.0;
    const double z = openGroundZ - 10.0;
    Assembly& build = test::addBuild(world, stockrig::build, {x, world.groundHeight(x, z), z});
    build.yaw = 0.3f;
    // Half the thickness as height puts the underside at the build's origin: a 0.1 m board is
    // centred at 0.05.
    Part piece = test::partOf(stockrig::piece, kind, stockrig::build, {0.0, size.y / 2.0, 0.0});
    piece.size = size;
    world.parts.push_back(piece);
    world.nextPartId = stockrig::piece + 1;
    return world;
}

World workshopWorld()
{
    World world = yardWorld();
    const double x = openGroundX;
    const double z = openGroundZ + 6.0;
    const double ground = world.groundHeight(x, z);
    test::addBuild(world, workshop::build, {x, ground, z});
    world.parts.push_back(
        test::partOf(workshop::station, kindValue(PartKind::SawMount), workshop::build, {0.0, 0.125, 0.0}));
    world.nextPartId = workshop::station + 1;
    // This region is 1.5 x 0.5 x 1 m, or 48 cells at 64 per cubic metre; the output's 2 x 1 x 2 m
    // gives 256.
    test::addRegion(world, workshop::input, {x + 1.0, ground, z - 0.5}, {x + 2.5, ground + 0.5, z + 0.5});
    test::addRegion(world, workshop::output, {x - 3.0, ground, z - 1.0}, {x - 1.0, ground + 1.0, z + 1.0});
    return world;
}

World forestWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    // Two metres along +z from the tree's spot, with the height taken at the player's own place.
    world.playerPosition = {openGroundX, world.groundHeight(openGroundX, openGroundZ + 2.0), openGroundZ + 2.0};
    return world;
}

// Only returns the record: the world is read for the ground height and gains no tree.
WorldTree deadTreeOf(const World& world, float scale, float yaw)
{
    WorldTree tree;
    tree.id = (treeTag << identityTagShift) | 0x2a17u;
    tree.x = openGroundX;
    tree.z = openGroundZ;
    tree.y = world.groundHeight(openGroundX, openGroundZ);
    tree.scale = scale;
    tree.yaw = yaw;
    return tree;
}

}  // namespace korvale
