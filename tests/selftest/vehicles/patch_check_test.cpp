/*
 * Tests the patch check from its geometry up to whole runs. Two tables cover where dashboard
 * buttons lie on a turned panel and how head-bob movement is judged. Two runs on a playing App
 * with null audio follow: one must pass, export five pictures and restore the App, and the other
 * removes the jeep's driver seat and must lose the jeep's dashboard.
 */
#include "selftest/vehicles/patch_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>

#include "render/models/dashboard_controls.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/build_paths.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(DashboardButtonPoint, ButtonsLieAlongThePanelAndProudOfIt)
{
    ControlFrame panel;
    panel.origin = Vec3{10.0, 2.0, -4.0};
    // The panel is yawed and pitched so that its axes differ from the World's. A button offset
    // along World axes by mistake would then show up in the dot products.
    panel.xAxis = rotateYawPitchRoll(0.5f, 0.3f, 0.0f, Vec3{1.0, 0.0, 0.0});
    panel.yAxis = rotateYawPitchRoll(0.5f, 0.3f, 0.0f, Vec3{0.0, 1.0, 0.0});
    panel.zAxis = rotateYawPitchRoll(0.5f, 0.3f, 0.0f, Vec3{0.0, 0.0, 1.0});
    struct Case {
        int32_t button;
        double along;  // metres along the panel's x axis
    };
    // Button 2 sits at the panel's origin along x and its neighbours lie 0.085 m to either side.
    for (const Case c : {Case{1, -0.085}, Case{2, 0.0}, Case{3, 0.085}}) {
        SCOPED_TRACE(c.button);
        const Vec3 d = dashboardButtonPoint(panel, c.button) - panel.origin;
        // The axes are turned in single precision.
        EXPECT_NEAR(dot(d, panel.xAxis), c.along, 1e-6);
        EXPECT_NEAR(dot(d, panel.yAxis), 0.0, 1e-6);
        // Each button stands 0.035 m out from the panel along its z axis, whichever button it is.
        EXPECT_NEAR(dot(d, panel.zAxis), 0.035, 1e-6);
    }
}

TEST(HeadBobJudgement, OffIsStillAndGentleIsFifteenPercentOfFull)
{
    const Vec3 e0{0.0, 1.6, 2.0};
    const Vec3 ef{0.0, 1.7, 2.2};
    // Full motion moves the eye by (0, 0.1, 0.2), so 15 percent of it is (0, 0.015, 0.03).
    const Vec3 gentle = e0 + 0.15 * (ef - e0);
    struct Case {
        const char* name;
        Vec3 moved;  // e1 for the still check, eg for the gentle one
        bool still;
        bool gentleMatches;
    };
    const Case cases[] = {
        {"exact", gentle, false, true},
        {"just inside", gentle + Vec3{0.0, 0.9e-4, 0.0}, false, true},
        {"just outside", gentle + Vec3{0.0, 1.1e-4, 0.0}, false, false},
        {"full motion", ef, false, false},
        {"no motion", e0, true, false},
        {"a tenth of a millimetre", e0 + Vec3{1e-4, 0.0, 0.0}, false, false},
    };
    // Each row is judged by both functions. The gentle tolerance lies between 0.9e-4 and 1.1e-4 m,
    // and a shift of 1e-4 m already counts as movement for the still check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(headBobStill(c.moved, e0), c.still);
        EXPECT_EQ(gentleBobMatches(e0, ef, c.moved), c.gentleMatches);
    }
}

App& audibleApp()
{
    // With 0 as the last argument, an ALSOFT_DRIVERS value that is already set wins over the null
    // output.
    setenv("ALSOFT_DRIVERS", "null", 0);
    App& app = playingApp();
    app.assetsDirectory = korvale::test::assetsDir();
    return app;
}

TEST(PatchCheck, FullRunPassesAndTheAppComesBack)
{
    App& app = audibleApp();
    app.online = false;
    app.hudHidden = true;
    // An earlier chat line is planted because the run exports a chat picture. The log must come
    // back with the same length and this line last.
    app.chatLog.push_back(App::ChatEntry{"Earlier", "kept", 1.0});
    const World world = app.world;
    const Options options = app.options;
    const std::deque<App::ChatEntry> chatLog = app.chatLog;
    const std::filesystem::path views = app.saveRoot.parent_path() / "patch-0714-views";
    // The check picks this folder itself, beside the save root, so old pictures are removed first
    // to make the file checks speak for this run.
    std::filesystem::remove_all(views);
    std::ostringstream report;
    EXPECT_TRUE(runPatchCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS "), 42) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "PASS Patch visual checkpoint exports\n"), 5) << text;
    EXPECT_NE(text.find("\nAudio device ready=1\nPASS Audio streams one nearby running engine\n"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("0.7.14 application checks=42 failures=0\n")) << text;
    for (const char* name : {"01-jeep-dashboard.png", "02-bus-dashboard.png", "03-two-vehicles-headlights.png",
                             "04-audio-camera-options.png", "05-multiplayer-chat.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(views / name)) << name;
    }
    EXPECT_TRUE(app.world == world);
    EXPECT_TRUE(app.options == options);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_TRUE(app.hudHidden);
    EXPECT_FALSE(app.online);
    ASSERT_EQ(app.chatLog.size(), chatLog.size());
    EXPECT_EQ(app.chatLog.back().text, "kept");
    EXPECT_FALSE(app.chatOpen);
    EXPECT_TRUE(app.chatDraft.empty());
}

TEST(PatchCheck, AJeepWithoutItsDriverSeatHasNoDashboard)
{
    App& app = audibleApp();
    PatchCheckHooks hooks;
    // Bit 5 is the driver seat. Clearing it takes the jeep's dashboard away while the bus keeps
    // its own.
    hooks.staged = [](World& world) { world.jeepComponentMask &= ~(1u << 5); };
    std::ostringstream report;
    EXPECT_FALSE(runPatchCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL Jeep exposes a physical dashboard\nPASS Bus has its own physical dashboard\n"),
              std::string::npos)
        << text;
    // Without the jeep's dashboard the button checks do not run at all, rather than failing one by
    // one.
    EXPECT_EQ(countOf(text, "Each physical dashboard button"), 0) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
    // Five fewer checks than the 42 of the full run, with the missing dashboard as the single
    // failure.
    EXPECT_TRUE(text.ends_with("0.7.14 application checks=37 failures=1\n")) << text;
}

}  // namespace
}  // namespace korvale
