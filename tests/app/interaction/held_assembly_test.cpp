/*
 * Checks carrying a whole build: taking hold of it, running the World around it, letting it follow
 * the aim, and then placing, joining, hitching or cancelling. Offline, heldRestoreWorld keeps a
 * copy from before the grab, and a cancel puts the build back from it. The frame loops call the
 * step first, then updateAssemblyMove and updateCargoItems, and one test compares that sequence
 * bit for bit with a plain reference step. HeldOnline runs the same actions against a server,
 * where a grab first waits for a reservation and a placement is answered later.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/world_validator.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/camera_scene.h"
#include "tests/app/interaction/interaction_app.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/build_car_worlds.h"
#include "tests/support/held_build_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/towing_worlds.h"
#include "tests/support/world_digest.h"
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

// Ten seconds at 60 frames a second, walking for the first 300 frames and standing for the rest.
// Validity and the parts list are checked after each step, so a part that is lost, changed or
// reordered is caught in the frame where it happens.
TEST(HeldStep, TheWorldRunsAroundTheHeldBuildWhichKeepsEverythingItCarries)
{
    World world = loadedCarWorld();
    std::string message;
    ASSERT_TRUE(validateWorld(world, message)) << message;
    ASSERT_EQ(world.storages.size(), 1u);
    ASSERT_EQ(world.beacons.size(), 1u);
    // The later checks find the riding item by its place at the back of the list, so the scene has
    // to start that way.
    ASSERT_EQ(world.looseItems.back().carrierPartId, buildcar::frame);
    test::InteractionApp game(world);
    App& app = *game.app;
    holdCar(app);
    // Copied after the grab, so the comparisons measure what the steps do and not what the grab
    // did.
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
    // The count comes first because front and back would be the same item if one of the two had
    // been lost.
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

    // The two constants rest on the order of the calls below: the build added first must get id 1
    // and the second id 2. The second build stands 0.125 m higher, so the plank centres are at
    // 0.0625 and 0.1875 m, close enough for the join case to count as contact.
    JoinScene()
    {
        const Vec3 at = world.jeepPosition + Vec3{4.0, 0.0, 0.0};
        addBuildAt(world, at);
        addBuildAt(world, at + Vec3{0.0, 0.125, 0.0});
        target = addPartAt(world, kindValue(PartKind::WeatheredPlank), targetBuild, {0.0, 0.0625, 0.0});
        held = addPartAt(world, kindValue(PartKind::WeatheredPlank), heldBuild, {0.0, 0.0625, 0.0});
        // A quarter turn lays the upper plank across the lower one.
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
    // The first row shows that jeepAttachment counts just when the aim met no surface: it is on,
    // but the ground was hit, so the plank stays a build in the world. With nothing hit, the same
    // flag joins it to the jeep. A hit on the jeep joins without the flag, and a target part leads
    // to that part's build.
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
        // Zero stands for no target part.
        app.placement.targetPart = c.targetThePlank ? scene.target : 0;
        app.lastPlacementTarget.hitJeep = c.hitJeep;
        app.lastPlacementTarget.hitSurface = c.hitSurface;
        app.jeepAttachment = c.jeepAttachment;
        if (c.hitJeep || c.jeepAttachment) {
            // Moves the aim point onto the jeep. This also applies to the ground row, whose flag
            // is on, and that plank must still end up in the world.
            app.placement.aimPoint = app.world.jeepPointToWorld({0.0, 1.0, 1.0});
        }
        EXPECT_TRUE(app.placeHeldAssembly(false));
        EXPECT_EQ(app.notice, c.notice);
        EXPECT_EQ(app.heldAssembly, 0);
        EXPECT_EQ(app.hold.partId, 0);
        // A finished placement gives up the restore copy; there is nothing left to cancel.
        EXPECT_FALSE(app.heldRestoreWorld.has_value());
        EXPECT_FALSE(app.placement.active);
        const Part& plank = *app.world.findPart(scene.held);
        EXPECT_EQ(plank.assemblyId, c.buildAfter);
        // A part on the jeep has assemblyId 0 and is told apart by onJeep.
        EXPECT_EQ(plank.onJeep, c.buildAfter == 0);
        std::string message;
        EXPECT_TRUE(validateWorld(app.world, message)) << message;
    }
}

// Two ways to fail, both of which keep the build in hand. A join without contact gives a reason
// and leaves the whole World as it was, with the restore copy still there for a cancel; an invalid
// preview gives no notice at all.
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

    // Removes the refusal text of the first attempt, so that an empty notice proves the second one
    // was silent.
    app.notice.clear();
    app.placement.valid = false;
    EXPECT_FALSE(app.placeHeldAssembly(false));
    EXPECT_EQ(app.notice, "");
    EXPECT_EQ(app.heldAssembly, JoinScene::heldBuild);
}

// The true argument asks for hitching instead of placing. Of the two gaps, 0.5 m lies inside the
// 1.25 m named in the notice and 1.6 m outside; the second must leave the trailer both uncoupled
// and held.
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
        // Looked up after the attempt, so that the reference is to the trailer as the World holds
        // it now.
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
    // Taken from the restore copy, which is exactly what the build should return to.
    const World grabbed = *app.heldRestoreWorld;
    std::string message;
    // Turns and shifts the build, so that the restore has something to undo.
    ASSERT_TRUE(app.world.moveBuild(buildcar::car, message, 0.4f, 0.0f, 0.0f, {-3.0, 1.5, 2.0})) << message;
    PlayerInput walk;
    walk.forward = 1.0f;
    for (int frame = 0; frame < 120; ++frame) {
        app.stepWorldExcludingHeldAssembly(walk, 1.0f / 60.0f);
    }
    const Vec3 walkedTo = app.world.playerPosition;
    // Both flags are set by hand, so that the checks after the cancel show them being reset.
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
    // The cancel cannot simply copy the old World back, since that would also return the player to
    // where the grab took place. The build's lists come from the copy, while the player keeps the
    // position reached during the two seconds of walking.
    EXPECT_EQ(app.world.playerPosition, walkedTo);
    // Guards the check above: without real movement, both positions would be equal and prove
    // nothing.
    EXPECT_NE(app.world.playerPosition, grabbed.playerPosition);
    EXPECT_EQ(app.world.looseItems.back().carrierPartId, buildcar::frame);
    ASSERT_TRUE(validateWorld(app.world, message)) << message;
}


constexpr int32_t assemblyTool = 18;

// On the open ground a build holding one upright board at the eyes, its near face
// distance metres ahead, looked at; the board's id.
int32_t boardAhead(App& app, double distance)
{
    app.world = cameratest::openGroundWorld();
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    // The board is 0.1 m thick, so its centre goes 0.05 m further than the wanted distance: for
    // 3.0 the centre is 3.05 m ahead and the near face 3.0 m. The player looks along negative z.
    const int32_t build = addBuildAt(app.world, {eye.x, eye.y, eye.z - distance - 0.05});
    const int32_t board = cameratest::addBoard(app.world, {}, 1.0, 1.0, 0.1, build);
    // Aimed after the board exists, as the target comes from its position in the World.
    cameratest::lookAt(app, app.world.partWorldPosition(*app.world.findPart(board)));
    return board;
}

TEST(GrabAssembly, OfflineTakesHoldAtTheAimedPointWithinFiveMetres)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    struct Case {
        double distance;
        bool held;
        float holdDistance;
    };
    // The middle case keeps the true distance. At 0.5 m the hold distance is raised to 1.0, and at
    // 6 m, beyond reach, nothing is grabbed.
    for (const Case c : {Case{0.5, true, 1.0f}, Case{3.0, true, 3.0f}, Case{6.0, false, 0.0f}}) {
        SCOPED_TRACE(c.distance);
        const int32_t board = boardAhead(app, c.distance);
        // Both modes are switched on first, so that the grab is seen to switch them off.
        app.buildMode = true;
        app.jeepAttachment = true;
        app.notice.clear();
        const World before = app.world;
        EXPECT_EQ(app.grabAssembly(), c.held);
        if (!c.held) {
            EXPECT_EQ(app.notice, "Aim at a constructed part to grab its connected assembly.");
            EXPECT_EQ(app.heldAssembly, 0);
            EXPECT_FALSE(app.heldRestoreWorld.has_value());
            EXPECT_TRUE(app.world == before);
            continue;
        }
        EXPECT_EQ(app.notice, "Assembly held at the selected point. Left-click places; T hitches; right-click cancels.");
        EXPECT_EQ(app.heldAssembly, app.world.findPart(board)->assemblyId);
        EXPECT_EQ(app.hold.partId, board);
        EXPECT_NEAR(app.hold.distance, c.holdDistance, 0.02f);
        // The grab point is on the board's near face.
        const Vec3 grabbed = app.world.assemblyPointToWorld(false, app.heldAssembly, app.hold.point);
        // The player stands on the side of larger z, so the near face is the board's centre plus
        // half its thickness.
        EXPECT_NEAR(grabbed.z, app.world.partWorldPosition(*app.world.findPart(board)).z + 0.05, 1e-3);
        EXPECT_TRUE(app.heldRestoreWorld.has_value());
        EXPECT_FALSE(app.buildMode);
        EXPECT_FALSE(app.jeepAttachment);
        // Lets go of the board, so that the next case does not begin with a build in hand.
        app.cancelHeldAssembly();
    }
}

// Runs ten seconds of carrying twice, once ending in a placement and once in a cancel, and wants
// the same cargo after both: links, fuel lines, storage contents, beacon and the item riding on
// the frame.
TEST(HoldingABuild, SixHundredFramesThenPlacedOrCancelledLoseNothing)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    for (const bool place : {true, false}) {
        SCOPED_TRACE(place);
        app.world = loadedCarWorld();
        app.world.playerPitch = -0.35f;
        holdCar(app);
        const World grabbed = *app.heldRestoreWorld;
        const Assembly& car = *app.world.assemblyById(buildcar::car);
        // The placement angles start from the car's own, so that following the aim does not turn
        // it from how it stood.
        app.placementYaw = car.yaw;
        app.placementPitch = car.pitch;
        app.placementRoll = car.roll;
        app.hold.distance = 4.0f;
        app.surfaceSnap = true;
        app.gridSnap = false;
        std::string message;
        for (int frame = 0; frame < 600; ++frame) {
            // The view swings about 0.3 rad to either side of a quarter turn, which keeps the car
            // moving during the run.
            app.world.playerYaw = 1.5707964f + 0.3f * std::sin(frame * 0.02f);
            // The order matters: the World steps around the build, the build then moves to the new
            // aim, and the cargo is brought up to date last, when its carrier has reached this
            // frame's position.
            app.stepWorldExcludingHeldAssembly(PlayerInput{}, 1.0f / 60.0f);
            app.updateAssemblyMove();
            app.world.updateCargoItems();
            ASSERT_TRUE(validateWorld(app.world, message)) << frame << ": " << message;
            ASSERT_EQ(app.world.looseItems.back().carrierPartId, buildcar::frame) << frame;
        }
        EXPECT_TRUE(app.placement.heldAssemblyPreview);
        ASSERT_TRUE(app.placement.valid);
        // The car followed the aim away from where it stood.
        EXPECT_GT(length(app.world.assemblyById(buildcar::car)->position - grabbed.assemblyById(buildcar::car)->position),
                  0.5);
        if (place) {
            ASSERT_TRUE(app.placeHeldAssembly(false)) << app.notice;
            EXPECT_EQ(app.notice, "Assembly placed in world.");
        } else {
            app.cancelHeldAssembly();
            // After a cancel the parts and builds must equal those of the restore copy. A
            // placement is exempt, as the car was meant to move.
            EXPECT_TRUE(app.world.parts == grabbed.parts);
            EXPECT_TRUE(app.world.assemblies == grabbed.assemblies);
        }
        EXPECT_EQ(app.heldAssembly, 0);
        ASSERT_TRUE(validateWorld(app.world, message)) << message;
        EXPECT_EQ(app.world.parts.size(), grabbed.parts.size());
        EXPECT_TRUE(app.world.mechanicalLinks == grabbed.mechanicalLinks);
        EXPECT_TRUE(app.world.fuelLines == grabbed.fuelLines);
        ASSERT_EQ(app.world.storages.size(), 1u);
        EXPECT_TRUE(app.world.storages[0].contents == grabbed.storages[0].contents);
        ASSERT_EQ(app.world.beacons.size(), 1u);
        EXPECT_EQ(app.world.beacons[0].assemblyId, buildcar::car);
        app.world.updateCargoItems();
        EXPECT_EQ(app.world.looseItems.back().carrierPartId, buildcar::frame);
    }
}

// The step of a frame with a build held as it was first written: the held build's parts
// and riders taken out of the World for a plain step and put back, with nothing kept
// apart for either list.
void stepTakingTheBuildOut(World& world, int32_t held, const PlayerInput& input, float dt)
{
    // Links, fuel lines and hoses are saved along with the parts, because for the length of the
    // step some of them name parts that are not in the World.
    std::vector<Part> parts = world.parts;
    std::vector<MechanicalLink> links = world.mechanicalLinks;
    std::vector<FuelLine> fuelLines = world.fuelLines;
    std::vector<FillHose> fillHoses = world.fillHoses;
    std::vector<int32_t> heldParts;
    for (const Part& part : world.parts) {
        if (part.assemblyId == held) {
            heldParts.push_back(part.id);
        }
    }
    // A carrier id of 0 means that the item rides on nothing, so it can never match a held part.
    const auto onHeldBuild = [&heldParts](int32_t partId) {
        return partId != 0 && std::find(heldParts.begin(), heldParts.end(), partId) != heldParts.end();
    };
    std::vector<LooseItem> riders;
    std::vector<LooseItem> others;
    for (LooseItem& item : world.looseItems) {
        (onHeldBuild(item.carrierPartId) ? riders : others).push_back(std::move(item));
    }
    world.looseItems = std::move(others);
    std::erase_if(world.parts, [&](const Part& part) { return onHeldBuild(part.id); });
    // The World has to be told after each change to the parts list, here after the removal and
    // again below once the list is restored.
    notePartListChanged(world);
    world.stepSinglePlayer(input, false, dt);
    // This replaces the entire list, so parts of other builds also return to what they were before
    // the step.
    world.parts = std::move(parts);
    world.mechanicalLinks = std::move(links);
    world.fuelLines = std::move(fuelLines);
    world.fillHoses = std::move(fillHoses);
    notePartListChanged(world);
    // Riders are added after the other items, which fixes their place at the end of the list. The
    // tested step must give the same order to match.
    for (LooseItem& item : riders) {
        world.looseItems.push_back(std::move(item));
    }
    // Has to wait until the parts are back, since the riders' carriers are among them.
    world.updateCargoItems();
    world.materializePickupsNear(24.0f, world.playerPosition);
}

// The same 300 frames are played twice from the same start, first with the reference step and then
// with the App's own. Each frame leaves a digest of the World plus the preview's validity and
// marker, so a difference is reported at the first frame where it appears and not just at the end.
TEST(HeldFrame, ThreeHundredFramesAtTheCampMatchTheBuildTakenOutOfTheStep)
{
    // The player walks, jumps and looks about while carrying a 40-plank raft at the camp,
    // so the raft follows the aim and pickups come into reach, while another build falls.
    // Every fifth reference step runs on a thread that never stepped before.
    App& app = cameratest::loadedApp();
    app.online = false;
    const World start = campRaftWorld();
    const int32_t plank = start.parts.front().id;
    // Puts the World and the placement settings back to one starting state, so that nothing from
    // the first run can influence the second.
    const auto grab = [&] {
        app.world = start;
        app.heldRestoreWorld = app.world;
        std::string message;
        app.heldAssembly = app.world.grabBuild(plank, message);
        ASSERT_NE(app.heldAssembly, 0) << message;
        app.hold = App::AssemblyHold{};
        app.hold.partId = plank;
        app.hold.distance = 4.0f;
        app.placementYaw = 0.0f;
        app.placementPitch = 0.0f;
        app.placementRoll = 0.0f;
        app.distanceOffset = 0.0f;
        app.heightOffset = 0.0f;
        app.surfaceSnap = true;
        app.gridSnap = false;
    };
    // Besides returning the input this turns the player, so it must be called once per frame
    // before the step. It depends on the frame number alone, which gives both runs the same play:
    // forward for 90 frames of every 150, sideways for 40 of every 200, and jumps at frames 10,
    // 107 and 204.
    const auto frameInput = [&](int frame) {
        app.world.playerYaw = 0.6f * std::sin(frame * 0.03f);
        PlayerInput input;
        input.forward = frame % 150 < 90 ? 1.0f : 0.0f;
        input.right = frame % 200 < 40 ? -1.0f : 0.0f;
        input.jump = frame % 97 == 10;
        return input;
    };
    constexpr int frames = 300;
    constexpr float dt = 1.0f / 60.0f;

    struct Seen {
        uint64_t digest = 0;
        bool valid = false;
        Vec3 marker;
    };
    std::vector<Seen> reference;
    grab();
    for (int frame = 0; frame < frames; ++frame) {
        const PlayerInput input = frameInput(frame);
        if (frame % 5 == 0) {
            // On a new thread, anything kept per thread starts out empty, so a result that leaned
            // on leftovers from earlier steps would differ. The join comes straight after, so the
            // World is never used by two threads at once.
            std::thread fresh([&] { stepTakingTheBuildOut(app.world, app.heldAssembly, input, dt); });
            fresh.join();
        } else {
            stepTakingTheBuildOut(app.world, app.heldAssembly, input, dt);
        }
        app.updateAssemblyMove();
        app.world.updateCargoItems();
        reference.push_back({worldDigest(app.world), app.placement.valid, app.placement.markerPoint});
    }
    const World referenceEnd = app.world;
    // The run did what it is meant to show: the player walked, the raft followed and
    // pickups were made.
    EXPECT_GT(length(referenceEnd.playerPosition - start.playerPosition), 3.0);
    // These checks guard the comparison: two runs in which nothing moved would match as well.
    EXPECT_GT(length(referenceEnd.assemblyById(app.heldAssembly)->position -
                     start.assemblyById(app.heldAssembly)->position),
              1.0);
    EXPECT_GT(referenceEnd.looseItems.size(), start.looseItems.size());
    const Assembly& dropped = start.assemblies.back();
    EXPECT_LT(referenceEnd.assemblyById(dropped.id)->position.y, dropped.position.y - 1.0);

    grab();
    int validFrames = 0;
    for (int frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE(frame);
        app.stepWorldExcludingHeldAssembly(frameInput(frame), dt);
        app.updateAssemblyMove();
        app.world.updateCargoItems();
        ASSERT_EQ(worldDigest(app.world), reference[frame].digest);
        ASSERT_EQ(app.placement.valid, reference[frame].valid);
        // Compares the bits of the coordinates, so even a difference in the last digit or in the
        // sign of a zero counts as a mismatch.
        ASSERT_EQ(std::bit_cast<uint64_t>(app.placement.markerPoint.x), std::bit_cast<uint64_t>(reference[frame].marker.x));
        ASSERT_EQ(std::bit_cast<uint64_t>(app.placement.markerPoint.y), std::bit_cast<uint64_t>(reference[frame].marker.y));
        ASSERT_EQ(std::bit_cast<uint64_t>(app.placement.markerPoint.z), std::bit_cast<uint64_t>(reference[frame].marker.z));
        validFrames += app.placement.valid ? 1 : 0;
    }
    // The full comparison at the end also covers anything that the digest might leave out.
    EXPECT_TRUE(app.world == referenceEnd);
    // If the preview had been invalid throughout, its agreement between the runs would say little.
    EXPECT_GT(validFrames, 0);
    app.cancelHeldAssembly();
}

// One frame of holding with the input events played first.
void heldFrame(App& app, std::initializer_list<AutomationEvent> events)
{
    for (const AutomationEvent& event : events) {
        PlayAutomationEvent(event);
    }
    BeginDrawing();
    app.updateHeldAssembly(1.0f / 60.0f);
    EndDrawing();
}

AutomationEvent mouseAt(int x, int y)
{
    return AutomationEvent{0, INPUT_MOUSE_POSITION, {x, y, 0, 0}};
}

AutomationEvent button(int which, bool down)
{
    return AutomationEvent{0, down ? INPUT_MOUSE_BUTTON_DOWN : INPUT_MOUSE_BUTTON_UP, {which, 0, 0, 0}};
}

AutomationEvent key(int which, bool down)
{
    return AutomationEvent{0, down ? INPUT_KEY_DOWN : INPUT_KEY_UP, {which, 0, 0, 0}};
}

TEST(HeldFrame, TAsksForACouplerADragPinsTheRightButtonCancelsAndAClickPlaces)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.world = loadedCarWorld();
    app.world.playerPitch = -0.35f;
    holdCar(app);
    const World grabbed = *app.heldRestoreWorld;
    app.hold.distance = 4.0f;
    app.placementYaw = 0.0f;
    // Gives the pointer a known start, from which the drag below is measured.
    heldFrame(app, {mouseAt(320, 200)});
    ASSERT_TRUE(app.placement.valid);

    // T: the car has no coupler.
    heldFrame(app, {key(KEY_T, true)});
    heldFrame(app, {key(KEY_T, false)});
    EXPECT_EQ(app.notice, "This build needs an unused, working trailer coupler.");
    EXPECT_EQ(app.heldAssembly, buildcar::car);

    // A press that travels 12 pixels pins the preview instead of placing.
    heldFrame(app, {button(MOUSE_BUTTON_LEFT, true)});
    // From x = 320 to 332 with the button down, the 12 pixels of the drag. The release then leaves
    // the car held with its preview pinned, whereas the click at the end of this test, with no
    // travel between press and release, places it.
    heldFrame(app, {mouseAt(332, 200)});
    heldFrame(app, {button(MOUSE_BUTTON_LEFT, false)});
    EXPECT_TRUE(app.stockDrag.pinned);
    EXPECT_EQ(app.heldAssembly, buildcar::car);

    // The right button puts everything back.
    heldFrame(app, {button(MOUSE_BUTTON_RIGHT, true)});
    heldFrame(app, {button(MOUSE_BUTTON_RIGHT, false)});
    EXPECT_EQ(app.notice, "Assembly restored to its original position.");
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_TRUE(app.world.parts == grabbed.parts);

    // Held again, a click puts it down.
    holdCar(app);
    app.hold.distance = 4.0f;
    // A frame without events works out the preview for the new hold, because the click needs a
    // valid one.
    heldFrame(app, {});
    ASSERT_TRUE(app.placement.valid);
    heldFrame(app, {button(MOUSE_BUTTON_LEFT, true)});
    heldFrame(app, {button(MOUSE_BUTTON_LEFT, false)});
    EXPECT_EQ(app.notice, "Assembly placed in world.");
    EXPECT_EQ(app.heldAssembly, 0);
}

// Online: a plank build 2 m in front of the player, who carries the assembly tool.
class HeldOnline : public test::LoadedOnlineInteraction {
protected:
    int32_t plank = 0;
    int32_t build = 0;
    int32_t neighbour = 0;       // a plank lying 0.625 m beside the held one, in a build of its own
    int32_t neighbourBuild = 0;

    void SetUp() override
    {
        test::LoadedOnlineInteraction::SetUp();
        // A fatal failure in the base SetUp returns from that function alone; this check stops the
        // rest from running on a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        // The slot is emptied before kind and count are set, so no other field of an earlier item
        // is left in it.
        player().hotbar[0] = ItemRecord{};
        player().hotbar[0].kind = assemblyTool;
        player().hotbar[0].count = 1;
        // Both builds are put together in a local World, which is then handed to the server to
        // construct.
        World shape = emptyHandedWorld();
        build = addBuildAt(shape, shape.playerPosition + Vec3{0.0, 0.0, -2.0});
        plank = addPartAt(shape, 0, build, {0.0, 0.0625, 0.0});
        neighbourBuild = addBuildAt(shape, shape.playerPosition + Vec3{-1.0, 0.0, -2.0});
        neighbour = addPartAt(shape, 0, neighbourBuild, {0.0, 0.0625, 0.0});
        constructOnServer(shape);
    }

    void aimAtPlank()
    {
        cameratest::lookAt(*app, app->world.partWorldPosition(*app->world.findPart(plank)));
    }

    // Grabs and waits until the build is held.
    void holdPlank()
    {
        aimAtPlank();
        ASSERT_TRUE(app->grabAssembly()) << app->notice;
        ASSERT_TRUE(pumpUntil([this] { return app->heldAssembly != 0; })) << app->notice;
        app->placement = PlacementState{};
        app->placement.active = true;
        app->placement.valid = true;
    }

    // Reads the server's World. The client's copy may show a move that the server has not
    // accepted.
    Vec3 serverBuildPosition() { return serverWorld().assemblyById(build)->position; }
};

// A successful grab online means no more than that the request went out: heldAssembly stays 0 and
// buildReservation carries the part until the answer comes. In the meantime a second grab returns
// false without a notice.
TEST_F(HeldOnline, AGrabWaitsForTheReservationAndASecondOneSendsNothing)
{
    aimAtPlank();
    app->notice.clear();
    EXPECT_TRUE(app->grabAssembly());
    EXPECT_EQ(app->buildReservation.partId, plank);
    EXPECT_EQ(app->heldAssembly, 0);
    EXPECT_FALSE(app->grabAssembly());
    EXPECT_EQ(app->notice, "");
    bool reservedShown = false;
    ASSERT_TRUE(pumpUntil([&] {
        // Remembers whether the text was seen at any time, because a later notice may have
        // replaced it by the time the build is held.
        reservedShown = reservedShown || app->notice == "Build reserved: " + std::to_string(plank);
        return app->heldAssembly == build;
    })) << app->notice;
    EXPECT_TRUE(reservedShown);
    EXPECT_EQ(app->hold.partId, plank);
    EXPECT_EQ(app->buildReservation.partId, 0);
    // A second request would have been refused while the first holds.
    for (int i = 0; i < 20; ++i) {
        harness.step(0.01f);
        app->updateMultiplayer(0.016f);
    }
    EXPECT_NE(app->notice, "Finish or cancel the held assembly before another action.");
    EXPECT_EQ(harness.state().reservations.size(), 1u);
}

// Three placements in a row, each starting with a new hold. The client lets go at once, before the
// server has judged the move, so the outcome is read from the server's World after its reservation
// list is empty.
TEST_F(HeldOnline, PlacedAndJoinedMovesStayAndARefusedOneGoesBackToTheGrabPose)
{
    holdPlank();
    ASSERT_FALSE(HasFatalFailure());
    const Vec3 grabPose = serverBuildPosition();
    // Too far for the server: refused, then restored by the request that follows.
    app->world.findAssembly(build)->position.x += 30.0;
    app->notice.clear();
    EXPECT_TRUE(app->placeHeldAssembly(false));
    EXPECT_EQ(app->heldAssembly, 0);
    ASSERT_TRUE(pumpUntil([this] { return !app->notice.empty(); }));
    EXPECT_EQ(app->notice, "Move the assembly within build reach.");
    ASSERT_TRUE(pumpUntil([this] { return harness.state().reservations.empty(); }));
    EXPECT_TRUE(cameratest::nearVec(serverBuildPosition(), grabPose, 1e-6));

    // Half a metre aside: placed, and the restore request after it changes nothing.
    holdPlank();
    ASSERT_FALSE(HasFatalFailure());
    app->world.findAssembly(build)->position.x += 0.5;
    // Copied before the placement, as updates from the server may change the client's World
    // afterwards.
    const Vec3 sent = app->world.assemblyById(build)->position;
    EXPECT_TRUE(app->placeHeldAssembly(false));
    ASSERT_TRUE(pumpUntil([this] { return harness.state().reservations.empty(); }));
    // Keeps both sides running after the reservation has gone, so that a late restore would still
    // show up in the position.
    for (int i = 0; i < 30; ++i) {
        harness.step(0.01f);
        app->updateMultiplayer(0.016f);
    }
    EXPECT_NEAR(serverBuildPosition().x, sent.x, 1e-3);
    EXPECT_NEAR(serverBuildPosition().z, sent.z, 1e-3);

    // Laid against the neighbour plank and joined to it: it becomes part of that build.
    holdPlank();
    ASSERT_FALSE(HasFatalFailure());
    // The build stands 0.5 m to the side after the previous move, so -1.1 brings it to about -0.6.
    // The neighbour is at -1.0, which leaves the plank centres 0.4 m apart.
    app->world.findAssembly(build)->position.x -= 1.1;
    app->placement.targetPart = neighbour;
    app->placement.aimPoint = app->world.partWorldPosition(*app->world.findPart(plank));
    EXPECT_TRUE(app->placeHeldAssembly(false));
    ASSERT_TRUE(pumpUntil([this] { return serverWorld().findPart(plank)->assemblyId == neighbourBuild; }))
        << app->notice;
    ASSERT_TRUE(pumpUntil([this] { return harness.state().reservations.empty(); }));
    for (int i = 0; i < 30; ++i) {
        harness.step(0.01f);
        app->updateMultiplayer(0.016f);
    }
    EXPECT_EQ(serverWorld().findPart(plank)->assemblyId, neighbourBuild);
}

TEST_F(HeldOnline, ACancelWhilePendingReleasesTheRequestAndExpiryEndsAHold)
{
    aimAtPlank();
    ASSERT_TRUE(app->grabAssembly());
    // Cancelled before the server has answered. The client forgets the request at once, and the
    // server must not be left with a reservation that nobody uses.
    app->cancelHeldAssembly();
    EXPECT_EQ(app->buildReservation.partId, 0);
    for (int i = 0; i < 60; ++i) {
        harness.step(0.01f);
        app->updateMultiplayer(0.016f);
    }
    EXPECT_TRUE(harness.state().reservations.empty());
    EXPECT_EQ(app->heldAssembly, 0);

    holdPlank();
    ASSERT_FALSE(HasFatalFailure());
    // Nothing is sent while the server's two minutes run out.
    bool expired = false;
    // Up to 600 rounds of 0.25 s are 150 s for the server, enough to pass its two minutes. The
    // client advances 0.016 s a round, less than 10 s in total, and the loop ends as soon as the
    // hold is gone.
    for (int i = 0; i < 600 && !expired; ++i) {
        harness.step(0.25f);
        app->updateMultiplayer(0.016f);
        expired = app->heldAssembly == 0;
    }
    EXPECT_TRUE(expired);
    EXPECT_EQ(app->notice, "Build reservation expired; original placement restored.");
    EXPECT_EQ(app->hold.partId, 0);
    EXPECT_FALSE(app->placement.active);
}

}  // namespace
}  // namespace korvale
