/*
 * Tests the jeep check from its arithmetic up to rendered frames. Camera placement and the
 * judgement of model statistics are tested on plain values, without an App. Two further tests need
 * a window: one runs the entire check at a wrong window size and counts its lines, the other
 * measures the brightness of drawn ground with the headlights on and off. Both window tests keep a
 * copy of the World from before they start.
 */
#include "selftest/vehicles/jeep_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "gfx/gfx.h"
#include "render/renderer/geometry_probes.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "tests/selftest/selftest_app.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;
using selftesttest::TestReport;

TEST(StockCamera, ScaleIsTheLargestExtentButAtLeastFortyFiveCentimetres)
{
    struct Case { const char* name; Vec3 size; double scale; };
    // The radar's largest side is 0.3, so the lower limit of 0.45 applies. In the other rows the
    // largest side wins, whichever axis it lies on.
    const Case cases[] = {
        {"small radar", Vec3{0.3, 0.2, 0.1}, 0.45},
        {"tall seat", Vec3{0.5, 0.9, 0.6}, 0.9},
        {"long hood", Vec3{1.2, 0.1, 1.6}, 1.6},
        {"wide axle", Vec3{1.9, 0.6, 0.6}, 1.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(stockCameraScale(c.size), c.scale);
    }
    const Vec3 p{8.0, 1.0, -4.0};
    // The largest side here is 1.0, so the scale is 1 and the expected offsets are the plain
    // factors: 1.6 to the side, 0.8 up and 1.85 along z. The front camera lies on the opposite
    // side along z and still aims at the object's x.
    const WorldCamera side = stockSideCamera(p, Vec3{0.3, 1.0, 0.2});
    const WorldCamera front = stockFrontCamera(p, Vec3{0.3, 1.0, 0.2});
    EXPECT_DOUBLE_EQ(side.position.x, 8.0 - 1.6);
    EXPECT_DOUBLE_EQ(side.position.y, 1.0 + 0.8);
    EXPECT_DOUBLE_EQ(side.position.z, -4.0 + 1.85);
    EXPECT_DOUBLE_EQ(front.position.z, -4.0 - 1.85);
    EXPECT_DOUBLE_EQ(front.target.x, 8.0);
    EXPECT_FLOAT_EQ(side.fovy, 43.0f);
}

// Statistics that pass each check, as a base for the cases to spoil. The twelve model counts add
// up to the 60000 total, and each distance variant has fewer triangles than the one before it.
MeshGroupStats soundJeep()
{
    MeshGroupStats stats;
    stats.models = 12;
    stats.triangles = 60000;
    stats.mediumTriangles = 20000;
    stats.farTriangles = 7000;
    stats.modelSetsWithLod = 20;
    stats.perModelTriangles = {20000, 5000, 5000, 5000, 5000, 5000, 2000, 2000, 4000, 4000, 2000, 1000};
    return stats;
}

TEST(ReportJeepModels, JudgesTheModelSetAndItsDistanceVariants)
{
    struct Case {
        const char* name;
        void (*change)(MeshGroupStats&);
        int checks;
        const char* failed;  // null: none
    };
    // The ceiling is inclusive: 65,000 triangles pass and 65,001 fail. Without distance variants
    // the three checks on them are left out, so the count drops from seven to four instead of
    // adding failures.
    const Case cases[] = {
        {"sound", [](MeshGroupStats&) {}, 7, nullptr},
        {"65,000 triangles", [](MeshGroupStats& s) { s.triangles = 65000; }, 7, nullptr},
        {"65,001 triangles", [](MeshGroupStats& s) { s.triangles = 65001; }, 7,
         "FAIL: Complete near jeep stays within the 65,000-triangle diagnostic ceiling\n"},
        {"no models at all",
         [](MeshGroupStats& s) {
             // Clearing everything and setting the model count back leaves zero triangles as the
             // only failure. An empty jeep must not pass the ceiling check merely by being under
             // it.
             s = MeshGroupStats{};
             s.models = 12;
         },
         4,
         "FAIL: Complete near jeep stays within the 65,000-triangle diagnostic ceiling\n"},
        {"a model missing", [](MeshGroupStats& s) { s.models = 11; }, 7,
         "FAIL: Chassis and eleven separately reusable jeep component models exist\n"},
        {"nineteen sets", [](MeshGroupStats& s) { s.modelSetsWithLod = 19; }, 7,
         "FAIL: Twenty shared jeep/stock model sets have distant variants\n"},
        {"far not cheaper", [](MeshGroupStats& s) { s.farTriangles = s.mediumTriangles; }, 7,
         "FAIL: Far jeep LOD reduces triangles further\n"},
        {"no distance variants", [](MeshGroupStats& s) { s.modelSetsWithLod = 0; }, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a new copy, so that no more than the one named failure can appear.
        MeshGroupStats stats = soundJeep();
        c.change(stats);
        TestReport out;
        reportJeepModels(out.report, stats);
        const std::string text = out.text.str();
        EXPECT_EQ(out.report.checks, c.checks) << text;
        EXPECT_EQ(out.report.failures, c.failed == nullptr ? 0 : 1) << text;
        if (c.failed != nullptr) {
            EXPECT_NE(text.find(c.failed), std::string::npos) << text;
        }
        // The line with the distance variants is printed exactly when their checks run, so seven
        // checks and its presence go together.
        EXPECT_EQ(text.find("Jeep LOD triangles: ") != std::string::npos, c.checks == 7) << text;
    }
    TestReport out;
    reportJeepModels(out.report, soundJeep());
    EXPECT_NE(out.text.str().find("Jeep triangles=60000; models=12; per model (chassis, FL, FR, RL, RR, engine, "
                                  "driver, passenger, hood, rollbar, steering, radar): 20000 5000 5000 5000 5000 "
                                  "5000 2000 2000 4000 4000 2000 1000\n"),
              std::string::npos)
        << out.text.str();
    // The leading newline ties the match to the start of a line.
    EXPECT_NE(out.text.str().find("\nJeep LOD triangles: near=60000 medium=20000 far=7000; model sets=20\n"),
              std::string::npos);
}

// A window put back to another size after staging fails every size check but still
// exports every view; the App's World and window come back.
TEST(JeepCheck, WindowOfAnotherSizeFailsTheCaptureSizeChecks)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    JeepCheckHooks hooks;
    // Any size but the captures' own fails their checks; a small one draws quickly.
    hooks.staged = [](App&) { SetWindowSize(480, 300); };
    std::ostringstream report;
    EXPECT_FALSE(runJeepCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: 1440x900 capture / 01-assembled-front.png\n"), std::string::npos) << text;
    // Each of the 30 views fails its size check and still passes its export check. These 30 are
    // all the failures in the summary, so the other 55 of the 85 checks pass.
    EXPECT_EQ(countOf(text, "FAIL: 1440x900 capture / "), 30) << text;
    EXPECT_EQ(countOf(text, "PASS: Visual checkpoint / "), 30) << text;
    EXPECT_EQ(countOf(text, "PASS: Inventory icon / "), 8) << text;
    EXPECT_NE(text.find("PASS: Diagnostic restores the caller's world exactly without saving\n"), std::string::npos);
    EXPECT_NE(text.find("0.7.3 jeep checks=85; failures=30; scene captures=30\n"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "DRAW "), 4);
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "jeep073" / "11-icon-radar.png"));
    EXPECT_TRUE(app.world == before);
    // The size to come back is the 640 by 400 the App started with, neither the hook's size nor
    // the size of the captures.
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
}

// Mean of red, green and blue over the pixels x0 <= x < x1, y0 <= y < y1.
double meanBrightness(const Image& image, int x0, int y0, int x1, int y1)
{
    // The cast needs four bytes per pixel in the order red, green, blue, alpha, which is how
    // LoadImageFromScreen delivers its image. Another pixel format would be misread.
    const auto* pixels = static_cast<const Color*>(image.data);
    double sum = 0.0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Color c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                   static_cast<std::size_t>(x)];
            sum += (c.r + c.g + c.b) / 3.0;
        }
    }
    // The rectangle must not be empty, or this divides by zero, and it has to lie within the
    // image, as the loops do not clip it.
    return sum / ((x1 - x0) * (y1 - y0));
}

// The night view shows what its name promises. The overview camera stands ahead of the
// jeep's left front corner, so the bottom-left of its frame is ground within the beams:
// clearly brighter there with the headlights on than with them off.
TEST(JeepCheck, NightViewLightsTheGroundAheadOfTheJeep)
{
    App& app = playingApp(1440, 900);
    const World before = app.world;
    // The height is taken under the point the camera looks at, x 8 and z -4, and lifts camera and
    // scene alike, so the view does not depend on how high the terrain is there.
    const float g = terrainHeight(1977, World{}.generation, 8.0, -4.0);
    app.world = jeepShowcaseWorld(g);
    stageHeadlightsNight(app.world);
    const WorldCamera overview = perspectiveCamera(Vec3{3.2, g + 2.65, -9.8}, Vec3{8.0, g + 0.93, -4.0}, 43.0f);

    // The lambda draws whatever app.world holds at the time of the call. Camera and rectangle stay
    // the same, so the headlights are the only thing changed between the two readings.
    auto groundBrightness = [&]() {
        drawSceneFrames(app, 4, overview, sceneFrames::jeep);
        Image frame = LoadImageFromScreen();
        // The limits are fractions of the frame, so they follow its size. At 1440 by 900 they
        // cover x from 36 to 240 and y from 765 to 877.
        const double brightness = meanBrightness(frame, frame.width / 40, frame.height * 17 / 20,
                                                 frame.width / 6, frame.height * 39 / 40);
        // The image's memory is released only after the brightness has been computed from it.
        UnloadImage(frame);
        return brightness;
    };
    const double lit = groundBrightness();
    app.world.jeepHeadlights = false;
    const double dark = groundBrightness();
    app.world = before;
    std::cout << "Ground ahead of the jeep: lamps on=" << lit << " off=" << dark << "\n";
    // Brightness runs from 0 to 255, so a margin of 40 asks for a clearly visible difference and
    // leaves no room for small variations between frames.
    EXPECT_GT(lit, dark + 40.0);
}

}  // namespace
}  // namespace korvale
