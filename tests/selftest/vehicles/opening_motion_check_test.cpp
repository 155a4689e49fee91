/*
 * Tests the arithmetic behind the opening-motion check and then the check's own failure path. Four
 * tests call the helper functions directly with small tables, covering sample times, brackets,
 * blends and capture frames. The last opens a test window, builds an App and runs the whole check
 * on a World stripped of its vehicles, then compares the World and screen width with their earlier
 * values.
 */
#include "selftest/vehicles/opening_motion_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "tests/app/interaction/interaction_app.h"
#include "tests/gfx/window_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(OpeningMotionFrames, SwingsGiveTheirSamplesAndFrames)
{
    struct Case {
        float swing;
        // Zero skips the comparison of both the sample count and the last time.
        std::size_t samples;
        double lastTime;
        int frames;
    };
    const Case cases[] = {{0.55f, 12, 0.733332, 88}, {0.85f, 0, 0.0, 122}, {0.65f, 0, 0.0, 102}, {2.4f, 0, 0.0, 312}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swing);
        const std::vector<double> times = openingSampleTimes(c.swing);
        EXPECT_EQ(openingDisplayFrames(times.back()), c.frames);
        // Sampling ends at the first time that reaches the swing plus 0.15. For 0.55 the limit is
        // 0.70, so 0.7333 is the last sample and the one before it lies below.
        EXPECT_GE(times.back(), c.swing + 0.15);
        EXPECT_LT(times[times.size() - 2], c.swing + 0.15);
        if (c.samples != 0) {
            EXPECT_EQ(times.size(), c.samples);
            EXPECT_NEAR(times.back(), c.lastTime, 1e-5);
        }
    }
}

TEST(OpeningMotionFrames, BracketsMoveForwardAndStopAtTheLastPair)
{
    const std::vector<double> times{0.0, 0.05, 0.133, 0.166};
    struct Case {
        std::size_t from;
        double v;
        std::size_t older;
    };
    // A time equal to a sample stays with the earlier pair, so 0.05 gives 0 while 0.0501 gives 1.
    const Case cases[] = {{0, 0.0, 0}, {0, 0.05, 0}, {0, 0.0501, 1}, {1, 0.14, 2}, {0, 0.166, 2}, {2, 0.3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(openingBracket(times, c.from, c.v), c.older);
    }
}

TEST(OpeningMotionFrames, OnlyTheBlendOfTheBracketIsAGoodFrame)
{
    const float maxStep = openingMaxStep(0.55f);
    // Above, 0.7333 s fills 88 frames, or 120 per second. A 0.55 s swing thus spans 66 frames, and
    // one frame may cover 1/66 of it plus a slack of 0.0001.
    EXPECT_NEAR(maxStep, 1.0f / 66.0f + 0.0001f, 1e-7f);
    struct Case {
        const char* name;
        float displayed;
        float previous;
        bool good;
    };
    // Samples at fractions 0.2 and 0.3, half way between them: 0.25 expected.
    const Case cases[] = {
        {"the blend", 0.25f, 0.24f, true},
        {"first frame", 0.25f, -1.0f, true},
        {"snaps to the newer sample", 0.3f, 0.29f, false},
        {"extrapolates past it", 0.32f, 0.31f, false},
        {"steps backwards", 0.25f, 0.26f, false},
        {"jumps past one frame's swing", 0.25f, 0.2f, false},
    };
    // The two wrong blends step just 0.01, under the limit of about 0.0153, so the blend
    // comparison has to refuse them. The last two rows show the right 0.25 and fail on the step.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openingFrameGood(c.displayed, 0.2f, 0.3f, 0.5f, c.previous, maxStep), c.good);
    }
    // Frame 0 shows the closed part with blend 0.
    EXPECT_TRUE(openingFrameGood(0.0f, 0.0f, 0.1f, 0.0f, -1.0f, maxStep));
}

TEST(OpeningMotionFrames, SixCapturesFallOnFifthsOfTheFrames)
{
    const int frames = 88;
    std::vector<int> taken;
    for (int k = 0; k <= frames; ++k) {
        // Fifths of 88 are 17.6, 35.2, 52.8 and 70.4, which round to 18, 35, 53 and 70.
        if (taken.size() < 6 && openingCaptureDue(static_cast<int>(taken.size()), k, frames)) {
            taken.push_back(k);
        }
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 18, 35, 53, 70, 88}));
    // Five frames cannot hold six captures.
    int few = 0;
    for (int k = 0; k <= 4; ++k) {
        if (openingCaptureDue(few, k, 4)) {
            ++few;
        }
    }
    EXPECT_LT(few, 6);
}

TEST(OpeningMotionCheck, AMissingVehicleEndsTheFixtureWithItsExceptionLine)
{
    gfxtest::openTestWindow();
    ASSERT_TRUE(IsWindowReady());
    test::InteractionApp fixture{World{}};
    App& app = *fixture.app;
    test::TempDir reports;
    std::ostringstream report;
    const World before = app.world;
    const int width = GetScreenWidth();
    const bool passed = runOpeningMotionCheck(app, report, reports.path, [](World& world) {
        world.parts.clear();
        world.assemblies.clear();
    });
    EXPECT_FALSE(passed);
    // The exception counts as a failure but not as a check.
    EXPECT_EQ(report.str(), "EXCEPTION: Opening-motion fixture missing\nOpening motion checks=0 captures=0 failures=1\n");
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(GetScreenWidth(), width);
}

}  // namespace
}  // namespace korvale
