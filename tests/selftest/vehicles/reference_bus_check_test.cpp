/*
 * Tests the helpers of the reference bus run one at a time, then drives the whole run against a
 * damaged world. The helpers are checked with tables of plain values and with a small simulated
 * walker that feeds its own position back into walkLeg. The last test removes parts through the
 * staging hook and reads the outcome from the report text, the capture files and the state left in
 * the App.
 */
#include "selftest/vehicles/reference_bus_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(DistinctComparisonBuilds, NeedsTwoRealIdsApartFromTheBusAndEachOther)
{
    // A zero id stands for a failed spawn, and each of the three possible equal pairs gets a row,
    // so dropping one comparison from the rule makes a row fail.
    struct Case {
        int32_t bus, compact, trailer;
        bool distinct;
    };
    const Case cases[] = {
        {5, 6, 7, true},
        {5, 0, 7, false},   // a spawn that failed
        {5, 6, 0, false},
        {5, 6, 6, false},   // both spawns gave one build
        {5, 5, 7, false},
        {5, 6, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bus) + " " + std::to_string(c.compact) + " " + std::to_string(c.trailer));
        EXPECT_EQ(distinctComparisonBuilds(c.bus, c.compact, c.trailer), c.distinct);
    }
}

// Forward means -z and right means +x. The offset is divided by its length, but by no less than
// 0.12: (-3, 4) has length 5 and gives forward -0.8 and right -0.6, while 0.06 / 0.12 gives only
// half input.
TEST(WalkLegInput, HeadsForTheTargetAndSlowsOnlyInsideTheLastStride)
{
    struct Case {
        const char* name;
        double dx, dz;
        float forward, right;
    };
    const Case cases[] = {
        {"ahead along -z", 0.0, -3.0, 1.0f, 0.0f},
        {"to the right", 2.0, 0.0, 0.0f, 1.0f},
        {"behind and left", -3.0, 4.0, -0.8f, -0.6f},
        {"close: divided by the 0.12 floor", 0.06, 0.0, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerInput input = walkLegInput(c.dx, c.dz);
        EXPECT_NEAR(input.forward, c.forward, 1e-6f);
        EXPECT_NEAR(input.right, c.right, 1e-6f);
        EXPECT_EQ(input.steer, 0.0f);
        EXPECT_FALSE(input.run || input.jumpHeld || input.jump);
    }
}

// A walker that covers speed metres of its input direction per step.
struct StraightWalker {
    Vec3 at;
    double speed = 0.0;
    int32_t steps = 0;
    bool walk(double x, double z)
    {
        // walkLeg reads the position again through the first callable after the second has moved
        // it, so both must work on this same object and not on a copy.
        return walkLeg([this] { return at; },
                       [this](const PlayerInput& input) {
                           at.x += speed * input.right;
                           at.z -= speed * input.forward;
                           ++steps;
                       },
                       x, z);
    }
};

TEST(WalkLeg, ArrivesWithinFiveCentimetresOrGivesUpAfterItsSteps)
{
    // The leg is 8.1 m. At 5 cm per step the distance left falls to 0.15 and 0.10, then the
    // reduced input makes it about 0.058 and 0.034, which is inside the arrival radius.
    StraightWalker quick{Vec3{0.0, 0.0, -2.3}, 0.05};
    EXPECT_TRUE(quick.walk(0.0, 5.8));
    EXPECT_LT(std::hypot(quick.at.x, quick.at.z - 5.8), walkLegArrival);
    EXPECT_LT(quick.steps, walkLegSteps);

    // Starting 3 cm away already counts as arrived, so the distance has to be tested before the
    // first step is taken.
    StraightWalker there{Vec3{0.03, 0.0, 1.0}, 0.05};
    EXPECT_TRUE(there.walk(0.0, 1.0));
    EXPECT_EQ(there.steps, 0);

    // 480 steps of 1 cm cover 4.8 m: a leg of 5 m is not reached.
    StraightWalker slow{Vec3{}, 0.01};
    EXPECT_FALSE(slow.walk(5.0, 0.0));
    EXPECT_EQ(slow.steps, walkLegSteps);
    EXPECT_NEAR(slow.at.x, 4.8, 1e-9);
}

TEST(NaturalHillLine, WritesEveryFieldInItsOrder)
{
    // The 16 seconds are fixed text and not an argument. The two flags differ in both calls, so
    // exchanging them would show, and the second call pins rounding to six significant digits.
    EXPECT_EQ(naturalHillLine(31.25, 3.5, 14.4, 6, false, true),
              "NATURAL_HILL elapsed_s=16 forward_m=31.25 ground_rise_m=3.5 speed_kmh=14.4 wheels=6 body_contact=0 "
              "engine_running=1\n");
    EXPECT_EQ(naturalHillLine(-0.123456789, 0.0, 0.0, 0, true, false),
              "NATURAL_HILL elapsed_s=16 forward_m=-0.123457 ground_rise_m=0 speed_kmh=0 wheels=0 body_contact=1 "
              "engine_running=0\n");
}

// A whole run with the bonnet taken off the bus: its four bonnet checks fail and every
// other check, capture and line still comes.
TEST(ReferenceBusCheck, WithoutTheBonnetOnlyTheBonnetChecksFail)
{
    App& app = playingApp(320, 200);
    ReferenceBusCheckHooks hooks;
    hooks.staged = [](World& world) {
        // Only bonnets with a positive assemblyId are erased; one with assemblyId 0 would stay in
        // the world.
        std::erase_if(world.parts, [](const Part& part) {
            return part.kind == kindValue(PartKind::BusBonnet) && part.assemblyId > 0;
        });
    };
    std::ostringstream report;
    EXPECT_FALSE(runReferenceBusCheck(app, report, hooks));
    const std::string text = report.str();
    for (const char* sentence :
         {"Reference bonnet opens for engine/radiator service", "Reference bonnet closes without moving its mounts",
          "Rebuilt bonnet opens for the engine-bay validation view", "Bonnet closes after engine-bay capture"}) {
        EXPECT_NE(text.find(std::string("FAIL: ") + sentence + "\n"), std::string::npos) << sentence;
    }
    // The count is case sensitive, so the word "failures" in the summary line does not add to it.
    EXPECT_EQ(countOf(text, "FAIL"), 4) << text;
    EXPECT_EQ(countOf(text, "PASS: Reference bus terrain ready before capture\n"), 13) << text;
    EXPECT_NE(text.find("Reference Bus App checks=51; failures=4\n"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "TEST_SLOT world-"), 1) << text;
    EXPECT_EQ(countOf(text, "NATURAL_HILL elapsed_s=16 forward_m="), 1) << text;

    const std::filesystem::path directory = app.saveRoot.parent_path();
    for (const char* name : {"0742-reference-bus-exterior.png", "0742-reference-bus-driver-view.png",
                             "0742-reference-bus-hill-climb.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }
    // With an empty id the path below would be saveRoot itself and the directory test could pass
    // for nothing.
    EXPECT_FALSE(app.journeyId.empty());
    EXPECT_TRUE(std::filesystem::is_directory(app.saveRoot / app.journeyId));
    // The App keeps the World from before the hill drive, the player in the driver seat.
    EXPECT_TRUE(app.world.inDriverSeat);
}

}  // namespace
}  // namespace korvale
