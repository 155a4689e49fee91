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

namespace korvale {
namespace {

using selftesttest::Picture;
using selftesttest::playingApp;
using selftesttest::TestReport;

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
    App& app = playingApp(1280, 720);
    drawSceneFrames(app, 1, overGround(app), sceneFrames::road);
    TestReport t;
    const std::filesystem::path folder = captureFolder(app, "roads075");
    EXPECT_TRUE(captureCheckpoint(t.report, folder, "05-day-fixed.png", CheckpointRule{}));
    EXPECT_FALSE(captureCheckpoint(t.report, folder / "missing", "06-day-camera-shift.png",
                                   CheckpointRule{"1440x900 capture / ", false}));
    EXPECT_EQ(t.text.str(), "FAIL: Capture dimensions / 05-day-fixed.png\n"
                            "PASS: Visual checkpoint / 05-day-fixed.png\n"
                            "FAIL: 1440x900 capture / 06-day-camera-shift.png\n"
                            "FAIL: Visual checkpoint / 06-day-camera-shift.png\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "05-day-fixed.png"));
    EXPECT_EQ(t.report.checks, 4);
    EXPECT_EQ(t.report.failures, 3);
    EXPECT_EQ(t.report.captures, 1);
}

TEST(TerrainWaits, ARealWaitOnADefaultWorldSettles)
{
    App& app = playingApp();
    TestReport t;
    TerrainWaitView view;
    view.camera = overGround(app);
    view.bar = captionBars::immersion;
    view.caption = "ACTUAL DRIVER VIEW | straight input";
    view.limit = 240;
    view.readinessSentence = "Immersion terrain stream completes before capture";
    EXPECT_TRUE(waitForTerrain(app, t.report, view));
    EXPECT_EQ(t.text.str(), "PASS: Immersion terrain stream completes before capture\n");
    EXPECT_TRUE(terrainStreamSettled(app.renderer.streamingStats()));
    EXPECT_TRUE(captureAfterWait(t.report, saveRootParent(app) / "missing", "0742-immersion-footwell.png",
                                 "Actual game immersion screenshot exports", true) == false);
    EXPECT_EQ(t.report.captures, 1);
}

TEST(TerrainWaits, TheGaugeViewPutsAnOnFootPlayerBack)
{
    App& app = playingApp();
    const Vec3 before = app.world.playerPosition;
    TestReport t(CheckForm::Older);
    EXPECT_FALSE(vehicleGaugeCapture(app, t.report, saveRootParent(app) / "vehicles078", "01-open-engine-bay.png",
                                     overGround(app)));
    EXPECT_EQ(t.text.str(), "FAIL 01-open-engine-bay.png\n");
    EXPECT_EQ(t.report.checks, 1);
    EXPECT_EQ(t.report.failures, 1);
    EXPECT_TRUE(app.world.playerPosition == before);
}

TEST(CoyoteViews, HurtVolumesAndThreeChecksLeaveTheSaveTextAlone)
{
    App& app = playingApp();
    const double g = app.world.groundHeight(4000.0, 4000.0);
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
    WorldCamera camera;
    camera.position = eye;
    camera.target = target;
    camera.fovy = 43.0f;
    BeginDrawing();
    ClearBackground(Color{0, 0, 0, 255});
    EXPECT_EQ(drawHurtVolumes(app.world, camera), 12 * volumes);
    EndDrawing();
    EXPECT_EQ(volumes, 20);

    TestReport t;
    checkComparisonViews(app, t.report, saveRootParent(app), "0742-coyote-hurt-volumes.png",
                         "ACTUAL SHARED HURT VOLUMES | Head gold / torso green / limbs blue", true, eye, target);
    EXPECT_EQ(t.text.str(), "PASS: Coyote comparison terrain is ready\n"
                            "PASS: Actual coyote comparison screenshot exports\n"
                            "PASS: Rendering and pose inspection never mutate wildlife or save state\n");
    EXPECT_EQ(serializeWorld(app.world, message), before);

    TestReport missing;
    checkComparisonViews(app, missing.report, saveRootParent(app) / "missing", "0742-coyote-comparison.png",
                         "PRESERVED ORIGINAL (farther) / REVISED COYOTE (nearer) | Actual game rigs", false, eye,
                         target);
    EXPECT_EQ(missing.report.failures, 1);
    EXPECT_NE(missing.text.str().find("FAIL: Actual coyote comparison screenshot exports\n"), std::string::npos);
}

}  // namespace
}  // namespace korvale
