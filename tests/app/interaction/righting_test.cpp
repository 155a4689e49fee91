#include <gtest/gtest.h>

#include <numbers>

#include "app/core/app.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/righting_worlds.h"
#include "world/points_of_interest.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;

App& offlineApp(World world)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.notice.clear();
    app.rightingHold = 0.0f;
    app.chopCooldown = 0.0f;
    app.world = std::move(world);
    return app;
}

// The tipped build of the righting worlds with the jeep lying on its side 3 m beyond
// the player; the view on the build's frame plank.
World tippedBuildBesideTippedJeep()
{
    World world = tippedBuildWorld();
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    const double x = world.playerPosition.x + 3.0;
    const double z = world.playerPosition.z;
    world.jeepPosition = Vec3{x, world.groundHeight(x, z) + 0.9, z};
    world.jeepRoll = -std::numbers::pi_v<float> / 2.0f;
    world.jeepOnGround = true;
    world.jeepMotionValid = true;
    return world;
}

bool buildUpright(const World& world)
{
    return std::abs(world.assemblyById(rightingrig::build)->roll) < 0.1f;
}

TEST(RightOverturnedVehicle, TheHoldRestartsAfterARelease)
{
    App& app = offlineApp(tippedBuildBesideTippedJeep());
    lookAt(app, app.world.partWorldPosition(*app.world.findPart(rightingrig::frame)));
    ASSERT_EQ(app.pickAimed(5.0f).partId, rightingrig::frame);

    app.rightOverturnedVehicle(true, 1.9f);
    EXPECT_FLOAT_EQ(app.rightingHold, 1.9f);
    app.rightOverturnedVehicle(false, 0.016f);
    EXPECT_EQ(app.rightingHold, 0.0f);
    app.rightOverturnedVehicle(true, 1.0f);
    app.rightOverturnedVehicle(true, 0.9f);
    EXPECT_FALSE(buildUpright(app.world));

    // The aimed build comes first although the jeep lies tipped beside it.
    app.rightOverturnedVehicle(true, 0.1f);
    EXPECT_EQ(app.notice, "Custom vehicle upright.");
    EXPECT_TRUE(buildUpright(app.world));
    EXPECT_TRUE(app.world.isJeepTipped());
    EXPECT_EQ(app.rightingHold, 0.0f);

    // Two more seconds try again: the hold started over at 0.
    app.notice.clear();
    lookAt(app, app.world.partWorldPosition(*app.world.findPart(rightingrig::frame)));
    app.rightOverturnedVehicle(true, 1.0f);
    EXPECT_EQ(app.notice, "");
    app.rightOverturnedVehicle(true, 1.0f);
    EXPECT_NE(app.notice, "");
    EXPECT_EQ(app.rightingHold, 0.0f);
}

TEST(RightOverturnedVehicle, TheJeepRightsFromSixMetresExactly)
{
    struct Case {
        double distance;
        bool rights;
    };
    for (const Case c : {Case{6.0, true}, Case{6.01, false}}) {
        SCOPED_TRACE(c.distance);
        World world = overturnedJeepWorld();
        // Level with the jeep's origin, so that the World's own reach test agrees.
        world.playerPosition = world.jeepPosition + Vec3{c.distance, 0.0, 0.0};
        App& app = offlineApp(world);
        lookAt(app, app.world.playerPosition + Vec3{10.0, targetHeight + 3.0, 0.0});
        app.rightOverturnedVehicle(true, 2.0f);
        EXPECT_EQ(!app.world.isJeepTipped(), c.rights) << app.notice;
        EXPECT_EQ(app.notice, c.rights ? "Jeep upright. Attached parts and cargo preserved." : "");
        EXPECT_EQ(app.rightingHold, 0.0f);
    }

    // Seated in a build nothing happens, and the hold is kept.
    App& app = offlineApp(overturnedJeepWorld());
    app.rightingHold = 1.0f;
    app.world.seatAssemblyId = 4;
    app.world.inPassengerSeat = true;
    app.rightOverturnedVehicle(true, 0.5f);
    EXPECT_EQ(app.rightingHold, 1.0f);
    EXPECT_TRUE(app.world.isJeepTipped());
}

// Open ground with a generated dead tree 1.6 m ahead of the player, looked at.
WorldTree standBeforeTree(App& app)
{
    World world = aimtest::openGroundAt(cameratest::openX, cameratest::openZ);
    const std::vector<WorldTree> trees = world.treesNear(400.0f, world.playerPosition);
    EXPECT_FALSE(trees.empty());
    const WorldTree tree = trees.front();
    world.playerPosition = Vec3{tree.x + 1.6, world.groundHeight(tree.x + 1.6, tree.z), tree.z};
    app.world = world;
    lookAt(app, Vec3{tree.x, tree.y + 1.0, tree.z});
    return tree;
}

TEST(ChopDeadTree, FourChopsAtLeastACooldownApartFellIt)
{
    App& app = offlineApp(World{});
    const WorldTree tree = standBeforeTree(app);
    ASSERT_TRUE(app.aimedTree().found);
    for (int chop = 1; chop <= 3; ++chop) {
        app.chopDeadTree();
        EXPECT_EQ(app.notice, "Chopping dead tree / " + std::to_string(chop) + " of 4");
        EXPECT_EQ(app.world.treeDamage.at(tree.id), chop);
        EXPECT_EQ(app.lastChoppedTree, tree.id);
        // A click within the cooldown is ignored.
        app.chopCooldown = 0.01f;
        app.notice.clear();
        app.chopDeadTree();
        EXPECT_EQ(app.notice, "");
        EXPECT_EQ(app.world.treeDamage.at(tree.id), chop);
        app.chopCooldown = 0.0f;
    }
    app.chopDeadTree();
    EXPECT_EQ(app.notice, "Tree felled. Equip a saw to cut the log or E to choose how to mill it.");
    EXPECT_TRUE(app.world.isResourceRemoved(tree.id));
    EXPECT_FLOAT_EQ(app.chopCooldown, 0.55f);
    EXPECT_FLOAT_EQ(app.chopSwing, 0.22f);

    // Nothing standing there any more.
    app.chopCooldown = 0.0f;
    app.chopDeadTree();
    EXPECT_EQ(app.notice, "Aim at a nearby dead tree's trunk to chop.");
}

}  // namespace
}  // namespace korvale
