/*
 * Runs the capture and wait helpers of the visual checks against a real App, with frames presented
 * in a window and PNG files written to disk. The tests go from a checkpoint picture through
 * terrain waits and gauge views to coyote comparison views. A TestReport collects the lines and
 * the counts of checks, failures and captures, which the tests compare exactly. Folders named
 * missing make an export fail on purpose. Several tests also compare the World, the player or the
 * save text with a state taken beforehand, since taking pictures must not change the game.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/renderer/renderer_reports.h"
#include "save/save_text_writer.h"
#include "selftest/support/coyote_views.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/visual_checkpoints.h"
#include "sim/creatures/creature_skeleton.h"
#include "sim/creatures/wildlife.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/seat_worlds.h"

namespace korvale {
namespace {

using selftesttest::Picture;
using selftesttest::playingApp;
using selftesttest::TestReport;

// The camera hangs 3 m above the player and 6 m away along z, looking at the player, so the ground
// around them fills the view.
WorldCamera overGround(const App& app)
{
    WorldCamera camera;
    camera.position = app.world.playerPosition + Vec3{0.0, 3.0, 6.0};
    camera.target = app.world.playerPosition;
    camera.fovy = 55.0f;
    return camera;
}

TEST(VisualCheckpoints, AnotherSizeFailsItsDimensionCheckButIsStillWritten)
{
    // The window is deliberately not 1440 x 900, so both dimension checks fail whatever happens to
    // the files.
    App& app = playingApp(1280, 720);
    drawSceneFrames(app, 1, overGround(app), sceneFrames::road);
    TestReport t;
    const std::filesystem::path folder = captureFolder(app, "roads075");
    // The return value tells whether the picture was written, not whether its size was right, so
    // this call returns true despite the FAIL line.
    EXPECT_TRUE(captureCheckpoint(t.report, folder, "05-day-fixed.png", CheckpointRule{}));
    EXPECT_FALSE(captureCheckpoint(t.report, folder / "missing", "06-day-camera-shift.png",
                                   CheckpointRule{"1440x900 capture / ", false}));
    EXPECT_EQ(t.text.str(), "FAIL: Capture dimensions / 05-day-fixed.png\n"
                            "PASS: Visual checkpoint / 05-day-fixed.png\n"
                            "FAIL: 1440x900 capture / 06-day-camera-shift.png\n"
                            "FAIL: Visual checkpoint / 06-day-camera-shift.png\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "05-day-fixed.png"));
    // Each call makes two checks, one for the size and one for the export. The first call fails
    // one and the second fails both, which gives 4 checks and 3 failures.
    EXPECT_EQ(t.report.checks, 4);
    EXPECT_EQ(t.report.failures, 3);
    EXPECT_EQ(t.report.captures, 1);
}

// The immersion check's view as it binds the wait.
TerrainWaitView immersionView(const App& app)
{
    TerrainWaitView view;
    view.camera = overGround(app);
    view.thirdPerson = true;
    view.bar = captionBars::immersion;
    view.caption = "ACTUAL DRIVER VIEW | straight input";
    view.limit = 240;
    view.readinessSentence = "Immersion terrain stream completes before capture";
    return view;
}

// A real stream may need longer than the minimum, so the frame count is only bounded from below,
// at nine. The count is taken as a difference because the window's counter does not start at zero
// for the test.
TEST(TerrainWaits, ARealWaitOnADefaultWorldSettles)
{
    App& app = playingApp();
    TestReport t;
    const unsigned long long firstFrame = GetPresentedFrameCount();
    EXPECT_TRUE(waitForTerrain(app, t.report, immersionView(app)));
    EXPECT_GE(GetPresentedFrameCount() - firstFrame, 9u);
    EXPECT_EQ(t.text.str(), "PASS: Immersion terrain stream completes before capture\n");
    EXPECT_TRUE(terrainStreamSettled(app.renderer.streamingStats()));
    // A folder that does not exist fails the export and nothing before it. The capture count is 1
    // even so.
    EXPECT_TRUE(captureAfterWait(t.report, saveRootParent(app) / "missing", "0742-immersion-footwell.png",
                                 "Actual game immersion screenshot exports", true) == false);
    EXPECT_EQ(t.report.captures, 1);
}

TEST(TerrainWaits, AStreamThatNeverSettlesFailsTheWaitAndStillCaptures)
{
    App& app = playingApp();
    TestReport t;
    TerrainWaitView view = immersionView(app);
    // The view can bring its own statistics in place of the renderer's. One upload that stays
    // pending keeps the wait from settling, however quickly the real terrain is done.
    view.streamStats = [] {
        TerrainStreamStats stats;
        stats.pendingUploads = 1;
        return stats;
    };
    const unsigned long long firstFrame = GetPresentedFrameCount();
    EXPECT_FALSE(waitForTerrain(app, t.report, view));
    // The wait presents exactly the 240 frames of the view's limit and then gives up.
    EXPECT_EQ(GetPresentedFrameCount() - firstFrame, 240u);
    // A failed wait does not block the picture: the export is a check of its own and passes.
    EXPECT_TRUE(captureAfterWait(t.report, saveRootParent(app), "0742-immersion-footwell.png",
                                 "Actual game immersion screenshot exports", true));
    EXPECT_EQ(t.text.str(), "FAIL: Immersion terrain stream completes before capture\n"
                            "PASS: Actual game immersion screenshot exports\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(saveRootParent(app) / "0742-immersion-footwell.png"));
    EXPECT_EQ(t.report.checks, 2);
    EXPECT_EQ(t.report.failures, 1);
    EXPECT_EQ(t.report.captures, 1);
}

// The export fails here, and the player must be back in place all the same, so restoring the
// position cannot depend on a written file.
TEST(TerrainWaits, TheGaugeViewPutsAnOnFootPlayerBack)
{
    App& app = playingApp();
    const Vec3 before = app.world.playerPosition;
    // In the older form the verdict is followed by a space, without the colon the other reports
    // use.
    TestReport t(CheckForm::Older);
    EXPECT_FALSE(vehicleGaugeCapture(app, t.report, saveRootParent(app) / "missing", "01-open-engine-bay.png",
                                     overGround(app)));
    EXPECT_EQ(t.text.str(), "FAIL 01-open-engine-bay.png\n");
    EXPECT_EQ(t.report.checks, 1);
    EXPECT_EQ(t.report.failures, 1);
    EXPECT_TRUE(app.world.playerPosition == before);
}

TEST(TerrainWaits, TheGaugeViewLeavesASeatedPlayerInTheSeat)
{
    App& app = playingApp();
    app.world = seatsWorld();
    std::string message;
    // Without a seated player the rest would prove nothing, so a refused seat ends the test and
    // prints the reason given.
    ASSERT_TRUE(app.world.takeSeat(seatrig::car, seatrig::driverSeat, message, 0)) << message;
    // The copy is taken after sitting down, so the final comparison covers the seat as well as the
    // position.
    const World before = app.world;
    TestReport t(CheckForm::Older);
    const std::filesystem::path folder = captureFolder(app, "vehicles078");
    EXPECT_TRUE(vehicleGaugeCapture(app, t.report, folder, "04-bus-first-person-gauges.png",
                                    perspectiveCamera(app.world.playerPosition + Vec3{0.0, 1.2, 0.0},
                                                      app.world.playerPosition + Vec3{-4.0, 1.0, 0.0}, 60.0f)));
    EXPECT_EQ(t.text.str(), "PASS 04-bus-first-person-gauges.png\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "04-bus-first-person-gauges.png"));
    EXPECT_TRUE(app.world.isPlayerSeated());
    EXPECT_EQ(app.world.seatPartId, seatrig::driverSeat);
    EXPECT_TRUE(app.world.playerPosition == before.playerPosition);
    EXPECT_TRUE(app.world == before);
}

TEST(CoyoteViews, HurtVolumesAndThreeChecksLeaveTheSaveTextAlone)
{
    App& app = playingApp();
    const double g = app.world.groundHeight(4000.0, 4000.0);
    // The two animals stand 3 m apart, at 1.5 m on either side of the point the camera looks at.
    // Their heights are sampled at their own z, so both are on the ground even where it slopes.
    for (const double z : {3998.5, 4001.5}) {
        WildlifeAnimal coyote;
        coyote.id = app.world.wildlife.size() + 1;
        coyote.kind = coyoteKind;
        coyote.position = Vec3{4000.0, app.world.groundHeight(4000.0, z), z};
        app.world.wildlife.push_back(coyote);
    }
    const Vec3 eye{4004.8, g + 1.5, 4001.0};
    const Vec3 target{4000.0, g + 0.55, 4000.0};
    std::string message;
    const std::string before = serializeWorld(app.world, message);

    int volumes = 0;
    for (const WildlifeAnimal& animal : app.world.wildlife) {
        volumes += static_cast<int>(posedCreatureMesh(animal).size());
    }
    // Fixing the number of volumes keeps the next comparison meaningful: with no volumes at all,
    // an overlay that draws nothing would pass it.
    EXPECT_EQ(volumes, 20);

    TestReport t;
    // The return value counts the wire edges drawn, twelve per box, so 20 volumes give 240.
    EXPECT_EQ(checkComparisonViews(app, t.report, saveRootParent(app), "0742-coyote-hurt-volumes.png",
                                   "ACTUAL SHARED HURT VOLUMES | Head gold / torso green / limbs blue", true, eye,
                                   target),
              12 * volumes);
    EXPECT_EQ(t.text.str(), "PASS: Coyote comparison terrain is ready\n"
                            "PASS: Actual coyote comparison screenshot exports\n"
                            "PASS: Rendering and pose inspection never mutate wildlife or save state\n");
    // The save text is compared here independently of the helper's own PASS line about the same
    // rule.
    EXPECT_EQ(serializeWorld(app.world, message), before);

    // Overlay off: no wire boxes; a folder that does not exist fails the export alone.
    TestReport missing;
    EXPECT_EQ(checkComparisonViews(app, missing.report, saveRootParent(app) / "missing", "0742-coyote-comparison.png",
                                   "PRESERVED ORIGINAL (farther) / REVISED COYOTE (nearer) | Actual game rigs", false,
                                   eye, target),
              0);
    EXPECT_EQ(missing.text.str(), "PASS: Coyote comparison terrain is ready\n"
                                  "FAIL: Actual coyote comparison screenshot exports\n"
                                  "PASS: Rendering and pose inspection never mutate wildlife or save state\n");
    // The other two checks still run after the failed export, so the report has three checks and
    // one failure.
    EXPECT_EQ(missing.report.checks, 3);
    EXPECT_EQ(missing.report.failures, 1);
}

}  // namespace
}  // namespace korvale
