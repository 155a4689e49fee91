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


// Beside the parked jeep: a plank build (1) on the ground and a plank build (2) lying
// across it, the one to be held.
struct JoinScene {
    static constexpr int32_t targetBuild = 1;
    static constexpr int32_t heldBuild = 2;
    int32_t target = 0;
    int32_t held = 0;
    World world = parkedJeepWorld();

    JoinScene()
    {
        const Vec3 at = world.jeepPosition + Vec3{4.0, 0.0, 0.0};
        addBuildAt(world, at);
        addBuildAt(world, at + Vec3{0.0, 0.125, 0.0});
        target = addPartAt(world, 0, targetBuild, {0.0, 0.0625, 0.0});
        held = addPartAt(world, 0, heldBuild, {0.0, 0.0625, 0.0});
        world.findPart(held)->yaw = 1.5707964f;
    }
};

// The App holding the scene's upper plank with a valid preview that aims at nothing.
void holdUpperPlank(App& app, const JoinScene& scene)
{
    app.world = scene.world;
    app.heldRestoreWorld = app.world;
    app.heldAssembly = JoinScene::heldBuild;
    app.hold.partId = scene.held;
    app.placement = PlacementState{};
    app.placement.active = true;
    app.placement.valid = true;
    app.placement.heldAssemblyPreview = true;
    app.placement.heldAssemblyId = JoinScene::heldBuild;
    app.placement.aimPoint = app.world.partWorldPosition(*app.world.findPart(scene.held));
    app.lastPlacementTarget = PlacementTarget{};
    app.jeepAttachment = false;
}

TEST(PlaceHeldAssembly, OfflineEachWayOfPuttingItDownHasItsNotice)
{
    struct Case {
        const char* name;
        bool targetThePlank;
        bool hitJeep;
        bool hitSurface;
        bool jeepAttachment;
        std::string notice;
        int32_t buildAfter;  // the held plank's build afterwards; 0 with onJeep = the jeep
    };
    const Case cases[] = {
        {"on the ground", false, false, true, true, "Assembly placed in world.", JoinScene::heldBuild},
        {"aim on the jeep", false, true, true, false, "Assembly joined to jeep. Cargo moves with the vehicle.", 0},
        {"nothing hit, jeep attachment on", false, false, false, true,
         "Assembly joined to jeep. Cargo moves with the vehicle.", 0},
        {"nothing hit, jeep attachment off", false, false, false, false, "Assembly placed in world.",
         JoinScene::heldBuild},
        {"on a part", true, false, true, false, "Assembly joined to build. Cargo preserved.", JoinScene::targetBuild},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinScene scene;
        test::InteractionApp game(scene.world);
        App& app = *game.app;
        holdUpperPlank(app, scene);
        app.placement.targetPart = c.targetThePlank ? scene.target : 0;
        app.lastPlacementTarget.hitJeep = c.hitJeep;
        app.lastPlacementTarget.hitSurface = c.hitSurface;
        app.jeepAttachment = c.jeepAttachment;
        if (c.hitJeep || c.jeepAttachment) {
            app.placement.aimPoint = app.world.jeepPointToWorld({0.0, 1.0, 1.0});
        }
        EXPECT_TRUE(app.placeHeldAssembly(false));
        EXPECT_EQ(app.notice, c.notice);
        EXPECT_EQ(app.heldAssembly, 0);
        EXPECT_EQ(app.hold.partId, 0);
        EXPECT_FALSE(app.heldRestoreWorld.has_value());
        EXPECT_FALSE(app.placement.active);
        const Part& plank = *app.world.findPart(scene.held);
        EXPECT_EQ(plank.assemblyId, c.buildAfter);
        EXPECT_EQ(plank.onJeep, c.buildAfter == 0);
        std::string message;
        EXPECT_TRUE(validateWorld(app.world, message)) << message;
    }
}

TEST(PlaceHeldAssembly, ARefusalKeepsTheBuildHeldAndAnInvalidPreviewDoesNothing)
{
    JoinScene scene;
    // The target plank far off: no contact.
    scene.world.findAssembly(JoinScene::targetBuild)->position.x += 10.0;
    test::InteractionApp game(scene.world);
    App& app = *game.app;
    holdUpperPlank(app, scene);
    app.placement.targetPart = scene.target;
    const World before = app.world;
    EXPECT_FALSE(app.placeHeldAssembly(false));
    EXPECT_EQ(app.notice, "Bring the assembly into contact with the attachment target.");
    EXPECT_EQ(app.heldAssembly, JoinScene::heldBuild);
    EXPECT_TRUE(app.heldRestoreWorld.has_value());
    EXPECT_TRUE(app.world == before);

    app.notice.clear();
    app.placement.valid = false;
    EXPECT_FALSE(app.placeHeldAssembly(false));
    EXPECT_EQ(app.notice, "");
    EXPECT_EQ(app.heldAssembly, JoinScene::heldBuild);
}

TEST(PlaceHeldAssembly, TCouplesTheHeldTrailerOrSaysWhyNot)
{
    using namespace towrig;
    for (const double gap : {0.5, 1.6}) {
        SCOPED_TRACE(gap);
        test::InteractionApp game(trailersBehindJeepWorld(1, gap));
        App& app = *game.app;
        app.heldRestoreWorld = app.world;
        std::string message;
        app.heldAssembly = app.world.grabBuild(couplerOf(trailerA), message);
        ASSERT_EQ(app.heldAssembly, trailerA) << message;
        app.hold.partId = couplerOf(trailerA);
        app.placement.active = true;
        app.placement.valid = true;
        const bool close = gap < 1.25;
        EXPECT_EQ(app.placeHeldAssembly(true), close);
        const Assembly& trailer = *app.world.assemblyById(trailerA);
        if (close) {
            EXPECT_EQ(app.notice, "Trailer coupled. Its cargo and frame remain a separate articulated assembly.");
            EXPECT_TRUE(trailer.hitched);
            EXPECT_EQ(trailer.couplerPartId, couplerOf(trailerA));
            EXPECT_EQ(app.heldAssembly, 0);
        } else {
            EXPECT_EQ(app.notice, "Bring the trailer's coupler within 1.25 m of a free hitch ball. Aim at the ball "
                                  "while holding the build.");
            EXPECT_FALSE(trailer.hitched);
            EXPECT_EQ(app.heldAssembly, trailerA);
        }
    }
}

TEST(CancelHeldAssembly, OfflineTheBuildGoesBackAndThePlayerStaysWhereHeWalked)
{
    test::InteractionApp game(loadedCarWorld());
    App& app = *game.app;
    holdCar(app);
    const World grabbed = *app.heldRestoreWorld;
    std::string message;
    ASSERT_TRUE(app.world.moveBuild(buildcar::car, message, 0.4f, 0.0f, 0.0f, {-3.0, 1.5, 2.0})) << message;
    PlayerInput walk;
    walk.forward = 1.0f;
    for (int frame = 0; frame < 120; ++frame) {
        app.stepWorldExcludingHeldAssembly(walk, 1.0f / 60.0f);
    }
    const Vec3 walkedTo = app.world.playerPosition;
    app.placement.active = true;
    app.stockDrag.pinned = true;

    app.cancelHeldAssembly();
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_EQ(app.hold.partId, 0);
    EXPECT_FALSE(app.heldRestoreWorld.has_value());
    EXPECT_FALSE(app.placement.active);
    EXPECT_FALSE(app.stockDrag.pinned);
    EXPECT_TRUE(app.world.parts == grabbed.parts);
    EXPECT_TRUE(app.world.assemblies == grabbed.assemblies);
    EXPECT_TRUE(app.world.storages == grabbed.storages);
    EXPECT_TRUE(app.world.beacons == grabbed.beacons);
    EXPECT_TRUE(app.world.mechanicalLinks == grabbed.mechanicalLinks);
    EXPECT_TRUE(app.world.fuelLines == grabbed.fuelLines);
    EXPECT_EQ(app.world.playerPosition, walkedTo);
    EXPECT_NE(app.world.playerPosition, grabbed.playerPosition);
    EXPECT_EQ(app.world.looseItems.back().carrierPartId, buildcar::frame);
    ASSERT_TRUE(validateWorld(app.world, message)) << message;
}

}  // namespace
}  // namespace korvale
