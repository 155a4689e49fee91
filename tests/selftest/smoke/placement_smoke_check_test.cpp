/*
 * Tests the placement smoke section from its small helpers up to whole runs. The first tests check
 * the arithmetic of the first-cell anchor and how mouse movement and release turn a press into a
 * drag or a click. The fixture's tests then run the section on the shared App, parse its report
 * line by line and inspect the captures and the World left behind. Failures are caused by a
 * callback that receives the App and a stage letter, or by directories placed where pictures
 * should go.
 */
#include "selftest/smoke/placement_smoke_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "selftest/support/scene_captures.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Splits on newlines and drops them. A newline at the very end adds no empty last element, which
// the tests rely on when they count lines or index from the end.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Compares axis by axis, so the tolerance bounds each coordinate and not the distance between the
// points.
bool nearVec(const Vec3& a, const Vec3& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
           && std::fabs(a.z - b.z) <= tolerance;
}

// The capture folder is shared by every test of the program's one App.
std::filesystem::path freshCaptureFolder(const App& app)
{
    // The folder is deleted but not created again. A test that wants something inside it
    // beforehand must create the folder as well.
    const std::filesystem::path folder = saveRootParent(app) / "placement-views";
    std::filesystem::remove_all(folder);
    return folder;
}

TEST(PlacementSmokeFirstCell, OffsetsOfTheSectionsStock)
{
    struct Case {
        const char* name;
        double width;
        double length;
        Vec3 offset;
    };
    // The offset runs from the part's centre to the centre of its corner cell, with cells of
    // 0.125: half the size less half a cell, negated. For the 2 m plank that is 0.1875 - 0.0625 =
    // 0.125 across and 1 - 0.0625 = 0.9375 along. The legacy board shows that sizes need not be
    // whole cells: 0.16 - 0.0625 = 0.0975. A beam one cell wide has no sideways offset.
    const Case cases[] = {
        {"2 m plank", 0.375, 2.0, Vec3{-0.125, 0.0, -0.9375}},
        {"legacy board", 0.32, 1.6, Vec3{-0.0975, 0.0, -0.7375}},
        {"legacy sheet", 1.1, 1.5, Vec3{-0.4875, 0.0, -0.6875}},
        {"one-cell beam", 0.125, 2.0, Vec3{0.0, 0.0, -0.9375}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(nearVec(firstCellOffset(c.width, c.length), c.offset, 1e-12));
    }
}

TEST(PlacementSmokeFirstCell, PointFollowsARotatedPartInARotatedBuild)
{
    World world;
    Assembly build;
    build.id = 1;
    // Position, yaw and pitch are all non-zero, so leaving out any one of these transforms moves
    // the result away from the expected point.
    build.position = Vec3{3.0, 1.0, -2.0};
    build.yaw = 0.5f;
    world.assemblies.push_back(build);
    Part part;
    part.kind = kindValue(PartKind::WeatheredPlank);
    part.assemblyId = 1;
    part.position = Vec3{0.0, 0.0, 1.0};
    part.pitch = 0.3f;
    part.size = Vec3{0.375, 0.125, 2.0};
    // The same offset as the 2 m plank above, turned by the part and its build and then added to
    // the part's world position. Its length is about 0.946, which is why the distance check below
    // can ask for more than 0.9.
    const Vec3 expected = world.partWorldPosition(part) + world.partVectorToWorld(part, Vec3{-0.125, 0.0, -0.9375});
    EXPECT_TRUE(nearVec(firstCellPoint(world, part), expected, 1e-12));
    // Not the centre: a preview pivoting about its middle would sit a metre away.
    EXPECT_GT(length(firstCellPoint(world, part) - world.partWorldPosition(part)), 0.9);
}

// A press as beginPlacementDrag leaves it, with axes that are not the world's.
void pressWithAxes(App& app, const Vec3& right, const Vec3& up)
{
    // Starts from a fresh StockDrag so that travel and the dragged flag from the previous case do
    // not count towards this one.
    app.stockDrag = App::StockDrag{};
    app.stockDrag.pressPending = true;
    app.stockDrag.dragRight = right;
    app.stockDrag.dragUp = up;
    app.stockDrag.metresPerPixel = 0.005f;
}

TEST(PlacementSmokeGestures, MovementBecomesADragAtFourPixels)
{
    App& app = playingApp();
    // A unit vector, since 0.36 + 0.64 = 1, but not along a world axis. Code that used world X
    // instead of the press's own axis would give a different offset.
    const Vec3 right{0.6, 0.0, 0.8};
    const Vec3 up{0.0, 1.0, 0.0};
    struct Case {
        const char* name;
        float dx;
        float dy;
        bool dragged;
    };
    // The limit applies to the length of the travel, not to either axis alone: 3 and 3 give about
    // 4.24 and drag, although neither reaches 4. Exactly 4 already counts as a drag.
    const Case cases[] = {
        {"three across", 3.0f, 0.0f, false},
        {"three and three, about 4.24", 3.0f, 3.0f, true},
        {"one and one", 1.0f, 1.0f, false},
        {"four up", 0.0f, -4.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressWithAxes(app, right, up);
        movePlacementMouse(app, c.dx, c.dy);
        EXPECT_EQ(app.stockDrag.dragged, c.dragged);
        // Mouse y grows downwards, hence the minus: four pixels up is dy = -4, which gives +0.02
        // along the up axis at 0.005 metres per pixel. Below the limit the offset must stay zero,
        // so jitter does not shift the preview.
        const Vec3 offset = c.dragged ? (right * c.dx - up * c.dy) * 0.005 : Vec3{};
        EXPECT_TRUE(nearVec(app.stockDrag.dragOffset, offset, 1e-6));
    }

    // Travel adds up over several moves; without a press nothing moves at all.
    pressWithAxes(app, right, up);
    // Two moves of 2 pixels add up to 4, though neither would start a drag by itself.
    movePlacementMouse(app, 2.0f, 0.0f);
    movePlacementMouse(app, 2.0f, 0.0f);
    EXPECT_TRUE(app.stockDrag.dragged);
    // A default StockDrag has no press pending, so even a long move must leave both the flag and
    // the travel untouched.
    app.stockDrag = App::StockDrag{};
    movePlacementMouse(app, 50.0f, 50.0f);
    EXPECT_FALSE(app.stockDrag.dragged);
    EXPECT_EQ(app.stockDrag.mouseTravel.x, 0.0f);
}

TEST(PlacementSmokeGestures, ReleasesTellDragsFromClicks)
{
    App& app = playingApp();
    struct Case {
        const char* name;
        bool press;
        float travel;   // pixels to the right before the release
        bool click;
        bool pinned;    // the preview stays where the drag left it
        bool keeps;     // a release check of a drag passes
    };
    // In these cases a release keeps the preview exactly when it is not a click. That includes a
    // release without a press, which neither clicks nor pins. The 3.5 pixel press lies just under
    // the limit of 4 and therefore counts as a click.
    const Case cases[] = {
        {"no press", false, 0.0f, false, false, true},
        {"a drag", true, 10.0f, false, true, true},
        {"a press under 4 px", true, 3.5f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressWithAxes(app, Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0});
        // The helper always sets a pending press, so the case's own value has to be written after
        // it and before the mouse moves.
        app.stockDrag.pressPending = c.press;
        movePlacementMouse(app, c.travel, 0.0f);
        const std::size_t parts = app.world.parts.size();
        const PlacementRelease release = releasePlacement(app);
        // The release reports whether a press was pending before it cleared the flag; afterwards
        // the App's own flag is down in every case.
        EXPECT_EQ(release.pressPending, c.press);
        EXPECT_EQ(release.click, c.click);
        EXPECT_EQ(app.stockDrag.pinned, c.pinned);
        EXPECT_FALSE(app.stockDrag.pressPending);
        EXPECT_EQ(releaseKeepsPreview(release), c.keeps);
        EXPECT_EQ(app.world.parts.size(), parts) << "a release alone never places";
    }
}

class PlacementSmokeSection : public ::testing::Test {
protected:
    // Must stay declared before folder, because members are initialised in declaration order and
    // the folder's path is taken from this App.
    App& app = playingApp(1440, 900);
    std::filesystem::path folder = freshCaptureFolder(app);
    std::ostringstream report;

    // Also runs when a test ends early on a failed ASSERT, so directories planted to block a
    // capture do not reach the next test.
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(PlacementSmokeSection, WholeSectionPassesAndLeavesBuildModeOff)
{
    EXPECT_TRUE(runPlacementSmokeCheck(app, report));
    const std::string text = report.str();
    const std::vector<std::string> all = lines(text);
    int checks = 0;
    for (const std::string& line : all) {
        if (line.rfind("PASS: ", 0) == 0 || line.rfind("FAIL: ", 0) == 0) {
            ++checks;
        }
    }
    EXPECT_EQ(checks, 60) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    // The last five lines are the summary and one line for each of the four pictures.
    const std::vector<std::string> tail(all.end() - 5, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Placement interaction checks=60; failures=0; captures=4",
                                             "Placement capture=01-first-cell-anchor.png",
                                             "Placement capture=02-rotated-face-grid.png",
                                             "Placement capture=03-dragged-assembly-cargo.png",
                                             "Placement capture=04-selected-beam-connection.png"}));
    // Each stage's lines in their order, the passes of the scenery drag one after another.
    EXPECT_EQ(countOf(text, "PASS: Dragging scenery retains its captured surface"), 3);
    // Each comparison takes a line from one stage and a line from a later one, so stages that ran
    // in a different order would fail here.
    EXPECT_LT(text.find("Free stock placement exposes"), text.find("Legacy boards get the new anchor"));
    EXPECT_LT(text.find("Grid snapping also constrains"), text.find("Disabling both snapping modes"));
    EXPECT_LT(text.find("A ray one millimeter inside"), text.find("Face placement targets the actual"));
    EXPECT_LT(text.find("Sub-threshold mouse jitter"), text.find("Grab fixture contains"));
    EXPECT_LT(text.find("Confirmed assembly move"), text.find("A long beam can be grabbed"));
    EXPECT_EQ(countOf(text, "PASS: Placement visual checkpoint saved successfully"), 4);
    for (const char* name : {"01-first-cell-anchor.png", "02-rotated-face-grid.png", "03-dragged-assembly-cargo.png",
                             "04-selected-beam-connection.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(nonemptyCaptureFile(folder / name));
    }

    // The joined World of the last stage, put down and out of build mode.
    EXPECT_FALSE(app.buildMode);
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_FALSE(app.placement.active);
    EXPECT_FALSE(app.stockDrag.pressPending || app.stockDrag.pinned || app.stockDrag.explicitTarget);
    // The parts end up in one build: the beam, part 1, hangs from part 3 in assembly 2. Checking
    // the parent as well as the counts shows that the beam was connected and not merely placed
    // nearby.
    EXPECT_EQ(app.world.parts.size(), 3u);
    EXPECT_EQ(app.world.assemblies.size(), 1u);
    const Part* beam = app.world.findPart(1);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->parentPartId, 3);
    EXPECT_EQ(beam->assemblyId, 2);
}

TEST_F(PlacementSmokeSection, BrokenStagesShowTheirFailLines)
{
    struct Case {
        const char* name;
        char stage;
        std::function<void(App&)> breakIt;
        std::vector<std::string> failLines;  // every FAIL line, in order
        std::string summary;                 // its start, up to the captures
    };
    // Two kinds of failure appear. In stages A and D the failed check ends the workflow: the stop
    // line counts as a second failure but not as a check, so A gives checks=1 with failures=2. In
    // the other cases the section carries on to all 60 checks, and failures equals the number of
    // failed checks. The captures number tells how many pictures were written before the stop.
    const Case cases[] = {
        {"empty hands: no preview to anchor", 'A', [](App& app) { app.world.hotbar[4] = ItemRecord{}; },
         {"FAIL: Free stock placement exposes its first-cell anchor",
          "FAIL: Placement workflow stopped safely: Free stock placement exposes its first-cell anchor"},
         "Placement interaction checks=1; failures=2; captures=0"},
        // Seen from straight above the free pass drags level, without the slope's rise.
        {"a view straight down", 'C', [](App& app) { app.world.playerPitch = -std::numbers::pi_v<float> / 2.0f; },
         {"FAIL: Scenery dragging follows screen right/down while retaining the slope's vertical movement"},
         "Placement interaction checks=60; failures=1; captures=4"},
        {"no sheet under the ray", 'D', [](App& app) { app.world.parts.clear(); },
         {"FAIL: A ray one millimeter inside a sheet edge still selects that sheet",
          "FAIL: Placement workflow stopped safely: A ray one millimeter inside a sheet edge still selects that sheet"},
         "Placement interaction checks=21; failures=2; captures=1"},
        {"a wider member moves the grid", 'E', [](App& app) { app.world.parts[0].size.x = 0.5; },
         {"FAIL: Face grid measures cell centers from the target's corner rather than its middle"},
         "Placement interaction checks=60; failures=1; captures=4"},
        {"cargo short of one offcut", 'F',
         [](App& app) { app.world.storages.front().contents.entries.front().item.count = 2; },
         {"FAIL: Assembly dragging moves cargo while preserving its exact contents",
          "FAIL: Confirmed assembly move neither duplicates structures nor loses cargo"},
         "Placement interaction checks=60; failures=2; captures=4"},
        {"the short member already loose", 'G', [](App& app) { app.world.parts[1].parentPartId = 0; },
         {"FAIL: The selected member receives the joint while its child keeps the original connection"},
         "Placement interaction checks=60; failures=1; captures=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pictures from the previous case are cleared so that each run writes its own.
        std::filesystem::remove_all(folder);
        std::ostringstream text;
        // The section calls this with each stage's letter, and the damage is done only in the
        // stage the case names. Capturing c by reference works because the callback is used within
        // this loop pass.
        const bool passed = runPlacementSmokeCheck(app, text, [&c](App& staged, char stage) {
            if (stage == c.stage) {
                c.breakIt(staged);
            }
        });
        EXPECT_FALSE(passed);
        std::vector<std::string> failLines;
        std::string summary;
        for (const std::string& line : lines(text.str())) {
            if (line.rfind("FAIL", 0) == 0) {
                failLines.push_back(line);
            }
            if (line.rfind("Placement interaction", 0) == 0) {
                summary = line;
            }
        }
        // The whole list is compared, so an extra failure elsewhere breaks the case just as a
        // missing one does.
        EXPECT_EQ(failLines, c.failLines) << text.str();
        EXPECT_EQ(summary, c.summary);
        // Checked after every case, including those that stop midway: no build may remain in hand
        // for the next run.
        EXPECT_EQ(app.heldAssembly, 0);
    }
}

TEST_F(PlacementSmokeSection, UnwritableFirstCaptureStopsAfterStageA)
{
    // A directory with the picture's name keeps the file from being written. The parent folder is
    // created along with it, since the fixture has just deleted it.
    std::filesystem::create_directories(folder / "01-first-cell-anchor.png");
    EXPECT_FALSE(runPlacementSmokeCheck(app, report));
    const std::vector<std::string> all = lines(report.str());
    // Five passed checks, the failed capture, the stop line and the summary make eight. The
    // capture is the sixth check, hence checks=6, and the stop line brings the failures to 2.
    ASSERT_EQ(all.size(), 8u) << report.str();
    EXPECT_EQ(all[5], "FAIL: Placement visual checkpoint saved successfully");
    EXPECT_EQ(all[6], "FAIL: Placement workflow stopped safely: Placement visual checkpoint saved successfully");
    EXPECT_EQ(all[7], "Placement interaction checks=6; failures=2; captures=0");
    EXPECT_EQ(countOf(report.str(), "Placement capture="), 0);
}

TEST_F(PlacementSmokeSection, StopWhileHoldingABuildLetsGoAndListsEarlierCaptures)
{
    // Blocks the third picture, so the first two are written and listed before the workflow stops
    // during the assembly drag.
    std::filesystem::create_directories(folder / "03-dragged-assembly-cargo.png");
    EXPECT_FALSE(runPlacementSmokeCheck(app, report));
    const std::string text = report.str();
    const std::vector<std::string> all = lines(text);
    // Keeps the indices below from wrapping: the last four lines are the stop line, the summary
    // and the two captures already written.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[all.size() - 4],
              "FAIL: Placement workflow stopped safely: Placement visual checkpoint saved successfully");
    EXPECT_EQ(all[all.size() - 3].rfind("Placement interaction checks=", 0), 0u);
    EXPECT_NE(all[all.size() - 3].find("; failures=2; captures=2"), std::string::npos) << text;
    EXPECT_EQ(all[all.size() - 2], "Placement capture=01-first-cell-anchor.png");
    EXPECT_EQ(all[all.size() - 1], "Placement capture=02-rotated-face-grid.png");
    EXPECT_EQ(countOf(text, "Cancelling the drag restores"), 0) << "no stage may run past the stop";
    // The held build went back where it was grabbed and the drag is gone.
    EXPECT_EQ(app.heldAssembly, 0);
    // The World kept for undoing the grab must be gone as well; a leftover copy would mean the
    // drag was not fully ended.
    EXPECT_FALSE(app.heldRestoreWorld.has_value());
    EXPECT_FALSE(app.stockDrag.pressPending || app.stockDrag.pinned);
    ASSERT_EQ(app.world.assemblies.size(), 1u);
    EXPECT_TRUE(nearVec(app.world.assemblies[0].position, Vec3{25.0, 2.0, 25.0}, 1e-6));
}

}  // namespace
}  // namespace korvale
