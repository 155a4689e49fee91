/*
 * Exercises what the player does with hands and body: pouring, moving a held vessel, drinking,
 * changing posture, chatting and sleeping. The tests run on the App that has its renderer loaded,
 * because several of them aim at a part; offlineApp gives it a new World and clears the state most
 * likely to leak from an earlier test. Each test then sets the remaining fields it depends on,
 * calls one App method directly and reads the result from the World, the notice and the App's own
 * fields. No server is joined, so the two cases that need one show what the App does while its
 * request cannot go out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;

// Resets only the fields named here. The hotbar slot, hold offset, chat and posture request keep
// their values from earlier use, so a test that reads one of them must set it first.
App& offlineApp(World world)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.notice.clear();
    app.journeyId.clear();
    app.pourTimer = 0.0f;
    app.pourActive = false;
    app.world = std::move(world);
    return app;
}

// The jerry can of the pour world held tipped over the empty tank's opening, its
// target and alignment as the held-vessel update would leave them.
App& pouringOverTank()
{
    // Three things must agree before anything flows: the can is the selected slot, its pose puts
    // it over the opening at 80 degrees (about 1.4 radians), and the target and preview name the
    // tank as aligned.
    App& app = offlineApp(pourWorld());
    app.selectedHotbarSlot = pour::canSlot;
    const World& w = app.world;
    const float tipped = 80.0f * std::numbers::pi_v<float> / 180.0f;
    app.heldVesselPart = heldPoseOver(w.hotbar[pour::canSlot], partVesselGeometry(w, *w.findPart(pour::tank)).opening,
                                      tipped, 0.1);
    app.vesselTarget.key = LiquidEndpoint{endpointPlacedPart, pour::tank, 0, 0};
    app.vesselTarget.present = true;
    app.pourPreview.ready = true;
    return app;
}

// Needs an App that holds the pour world, since the tank it looks up is dereferenced directly.
float tankWater(const App& app)
{
    return fluidAmount(app.world.findPart(pour::tank)->contents, 0);
}

TEST(UseLiquidVessel, PoursAtTheSameRateWhateverTheFrameRate)
{
    // At 60 fps, 4 transfers in 12 frames mean one every third frame, or 0.05 s of gathered time.
    // At 10 fps each frame is long enough for its own transfer. The 0.5 s frames must pour as much
    // as the 0.1 s ones, so a long frame counts as 0.1 s; uncapped, it would pour five times as
    // much.
    struct Case {
        const char* name;
        float dt;
        int frames;
        int transfers;
    };
    // 0.2 s of flow each.
    const Case cases[] = {{"60 fps", 1.0f / 60.0f, 12, 4}, {"10 fps", 0.1f, 2, 2}, {"a 0.5 s hitch", 0.5f, 2, 2}};
    float poured[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        App& app = pouringOverTank();
        int transfers = 0;
        for (int frame = 0; frame < c.frames; ++frame) {
            app.useLiquidVessel(true, false, c.dt);
            // A timer back at zero after the call means that the gathered time was spent on a
            // transfer. It is also zero when pouring is not possible, hence the check of
            // pourActive.
            if (app.pourTimer == 0.0f) {
                ++transfers;
                EXPECT_TRUE(app.pourActive) << app.notice;
            }
        }
        EXPECT_EQ(transfers, c.transfers);
        poured[i] = tankWater(app);
    }
    // The tolerances below are a share of this amount, so three empty tanks would otherwise pass
    // as equal.
    EXPECT_GT(poured[0], 0.0f);
    EXPECT_NEAR(poured[1], poured[0], poured[0] * 0.02f);
    EXPECT_NEAR(poured[2], poured[0], poured[0] * 0.02f);
}

TEST(UseLiquidVessel, NothingGathersWithoutAlignmentOrButton)
{
    App& app = pouringOverTank();
    app.pourPreview.ready = false;
    for (int frame = 0; frame < 10; ++frame) {
        app.useLiquidVessel(true, false, 0.1f);
    }
    EXPECT_FALSE(app.pourActive);
    EXPECT_EQ(app.pourTimer, 0.0f);
    EXPECT_EQ(tankWater(app), 0.0f);

    app.pourPreview.ready = true;
    // 0.03 s is too short for a transfer and stays in the timer. Letting go discards it, so two
    // short taps do not add up to one.
    app.useLiquidVessel(true, false, 0.03f);
    EXPECT_FLOAT_EQ(app.pourTimer, 0.03f);
    app.useLiquidVessel(false, false, 0.03f);  // released: the gathered time goes
    EXPECT_EQ(app.pourTimer, 0.0f);
    EXPECT_FALSE(app.pourActive);
    EXPECT_EQ(tankWater(app), 0.0f);
}

TEST(HeldVessel, ShiftWheelMovesItWithinReachAndPlainWheelIsTheSlots)
{
    App& app = offlineApp(pourWorld());
    app.selectedHotbarSlot = pour::canSlot;
    app.holdOffset = 0.0f;
    // Two notches give 0.24, so one is worth 0.12. The twenty steps back would reach 0.24 - 2.4 =
    // -2.16 and stop at the limit of -1.5.
    EXPECT_TRUE(app.adjustHeldVessel(true, 2.0f));
    EXPECT_FLOAT_EQ(app.holdOffset, 0.24f);
    for (int step = 0; step < 20; ++step) {
        app.adjustHeldVessel(true, -1.0f);
    }
    EXPECT_FLOAT_EQ(app.holdOffset, -1.5f);
    EXPECT_FALSE(app.adjustHeldVessel(false, 1.0f));
    app.selectedHotbarSlot = 0;  // the wrench
    EXPECT_FALSE(app.adjustHeldVessel(true, 1.0f));
    EXPECT_FLOAT_EQ(app.holdOffset, -1.5f);

    // The middle button turns it about the vertical axis, then about x.
    app.heldTilt = PoseAngles{};
    app.rotateHeldItem(-100.0f, 0.0f);
    EXPECT_NEAR(app.heldTilt.yaw, 1.2f, 1e-5f);
    EXPECT_NEAR(app.heldTilt.pitch, 0.0f, 1e-5f);
}

TEST(EatOrDrink, TheSelectedBottleComesBeforeAnAimedVessel)
{
    App& app = offlineApp(pourWorld());
    app.world.thirst = 40.0f;
    lookAt(app, partVesselGeometry(app.world, *app.world.findPart(pour::tank)).opening);
    ASSERT_TRUE(app.pickReticleTarget().present);
    app.selectedHotbarSlot = pour::bottleSlot;
    const int32_t bottles = app.world.hotbar[pour::bottleSlot].count;
    EXPECT_TRUE(app.eatOrDrink()) << app.notice;
    EXPECT_GT(app.world.thirst, 40.0f);
    EXPECT_EQ(tankWater(app), 0.0f);
    // A drink may use up one bottle of a stack or only lower its contents, so either counts. The
    // contents are compared with a newly made pour world.
    EXPECT_TRUE(app.world.hotbar[pour::bottleSlot].count < bottles ||
                fluidAmount(app.world.hotbar[pour::bottleSlot].contents, 0) <
                    fluidAmount(pourWorld().hotbar[pour::bottleSlot].contents, 0));

    // With the wrench the aimed (empty) tank is what is drunk from: it refuses.
    app.selectedHotbarSlot = 0;
    const float thirst = app.world.thirst;
    EXPECT_FALSE(app.eatOrDrink());
    EXPECT_NE(app.notice, "");
    EXPECT_EQ(app.world.thirst, thirst);
}

TEST(ChangePosture, RefusedWhereTheWorldRefusesAndPendingOnline)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    App& app = offlineApp(world);
    EXPECT_FALSE(app.changePosture(1));
    EXPECT_EQ(app.notice, "Cannot change posture here. Check overhead clearance and footing.");
    EXPECT_FALSE(app.changePosture(9));

    App& walking = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    walking.postureRequest = PostureRequest{};
    walking.online = true;  // not joined: the request waits in the inputs
    EXPECT_TRUE(walking.changePosture(1));
    walking.online = false;
    EXPECT_TRUE(walking.postureRequest.pending);
    EXPECT_EQ(walking.postureRequest.posture, 1);
    EXPECT_EQ(walking.postureRequest.age, 0.0f);
    // The App is used again by other tests, which must not find this request still pending.
    walking.postureRequest = PostureRequest{};
}

AutomationEvent typed(int codePoint)
{
    return AutomationEvent{0, INPUT_CHAR_TYPED, {codePoint, 0, 0, 0}};
}

TEST(SendChat, BlankLinesCloseAndFailedSendsKeepTheLine)
{
    App& app = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    // Empties the queue of typed characters, so that none from before ends up in the draft.
    PollInputEvents();
    app.chatOpen = true;
    app.chatDraft = "   ";
    app.focusedFieldId = 77;
    app.sendChat(true);
    EXPECT_FALSE(app.chatOpen);
    EXPECT_EQ(app.chatDraft, "");
    EXPECT_EQ(app.focusedFieldId, -1);
    EXPECT_EQ(app.notice, "");

    // 239 characters and two more typed: the 241st does not go in; not joined, the send
    // fails and the line stays open for another try.
    app.chatOpen = true;
    app.chatDraft = std::string(239, 'a');
    app.focusedFieldId = -1;
    // The characters wait in the input queue until sendChat takes them in before it sends. The b
    // makes 240 and fills the line, so the c is left out.
    PlayAutomationEvent(typed('b'));
    PlayAutomationEvent(typed(0x00E9));  // not printable ASCII: dropped
    PlayAutomationEvent(typed('c'));
    app.sendChat(true);
    PollInputEvents();
    EXPECT_EQ(app.notice, "Chat was not sent. Check the connection or message length.");
    EXPECT_TRUE(app.chatOpen);
    EXPECT_EQ(app.chatDraft, std::string(239, 'a') + "b");

    app.sendChat(false);
    EXPECT_FALSE(app.chatOpen);
    EXPECT_EQ(app.chatDraft, "");
}

TEST(SleepUntilMorning, RestedShowsOverTheAutosaveUnlessItFailed)
{
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails);
        App& app = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
        app.worldOpen = true;
        app.world.timeOfDay = 23.0f;
        const int32_t bed = app.world.nextPartId++;
        const Vec3 feet = app.world.playerPosition;
        app.world.parts.push_back(test::partOf(bed, kindValue(PartKind::Bedroll), 0,
                                               Vec3{feet.x, app.world.groundHeight(feet.x, feet.z - 1.5) + 0.05,
                                                    feet.z - 1.5}));
        notePartListChanged(app.world);
        lookAt(app, app.world.partWorldPosition(app.world.parts.back()));
        ASSERT_EQ(app.aimedFurnishing().partId, bed);
        // Must be set before the folder path is built: with an empty id the path would be saveRoot
        // itself, and remove_all would delete everything in it.
        app.journeyId = "sleeper";
        // A file where the journey's folder belongs makes the save fail.
        const std::filesystem::path folder = app.saveRoot / app.journeyId;
        std::filesystem::remove_all(folder);
        if (saveFails) {
            // The temporary stream closes at the end of the statement, so the file is on disk
            // before the save is tried.
            std::ofstream(folder) << "in the way";
        } else {
            std::filesystem::create_directories(folder);
        }
        app.sleepUntilMorning();
        EXPECT_NEAR(app.world.timeOfDay, 7.0f, 0.01f) << app.notice;
        // Only the start is compared, as the rest of the message depends on the cause. The night
        // has passed in both runs, whether or not the save worked.
        if (saveFails) {
            EXPECT_EQ(app.notice.rfind("Save failed: ", 0), 0u) << app.notice;
        } else {
            EXPECT_EQ(app.notice, "Rested until morning.");
            EXPECT_FALSE(std::filesystem::is_empty(folder));
        }
        std::filesystem::remove_all(folder);
        app.journeyId.clear();
    }
}

}  // namespace
}  // namespace korvale
