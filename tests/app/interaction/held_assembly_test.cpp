#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/world_validator.h"
#include "sim/characters/player_input.h"
#include "tests/app/interaction/interaction_app.h"
#include "tests/support/build_car_worlds.h"
#include "tests/support/held_build_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/towing_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// The loaded car taken hold of offline at its frame, as a grab leaves the App.
void holdCar(App& app)
{
    app.heldRestoreWorld = app.world;
    std::string message;
    app.heldAssembly = app.world.grabBuild(buildcar::frame, message);
    ASSERT_EQ(app.heldAssembly, buildcar::car) << message;
    app.hold.partId = buildcar::frame;
}

TEST(HeldStep, TheWorldRunsAroundTheHeldBuildWhichKeepsEverythingItCarries)
{
    World world = loadedCarWorld();
    std::string message;
    ASSERT_TRUE(validateWorld(world, message)) << message;
    ASSERT_EQ(world.storages.size(), 1u);
    ASSERT_EQ(world.beacons.size(), 1u);
    ASSERT_EQ(world.looseItems.back().carrierPartId, buildcar::frame);
    test::InteractionApp game(world);
    App& app = *game.app;
    holdCar(app);
    const World grabbed = app.world;

    PlayerInput walk;
    walk.forward = 1.0f;
    for (int frame = 0; frame < 600; ++frame) {
        SCOPED_TRACE(frame);
        app.stepWorldExcludingHeldAssembly(frame < 300 ? walk : PlayerInput{}, 1.0f / 60.0f);
        ASSERT_TRUE(validateWorld(app.world, message)) << message;
        ASSERT_TRUE(app.world.parts == grabbed.parts);
    }
    EXPECT_TRUE(app.world.mechanicalLinks == grabbed.mechanicalLinks);
    EXPECT_TRUE(app.world.fuelLines == grabbed.fuelLines);
    EXPECT_TRUE(app.world.storages == grabbed.storages);
    EXPECT_TRUE(app.world.beacons == grabbed.beacons);
    // The player walked; the riding can still rides, at the end of the list.
    EXPECT_GT(std::abs(app.world.playerPosition.x - grabbed.playerPosition.x), 2.0);
    ASSERT_EQ(app.world.looseItems.size(), 2u);
    EXPECT_EQ(app.world.looseItems.back().id, heldrig::rider);
    EXPECT_EQ(app.world.looseItems.back().carrierPartId, buildcar::frame);
    EXPECT_EQ(app.world.looseItems.front().id, heldrig::bystander);
}


}  // namespace
}  // namespace korvale
