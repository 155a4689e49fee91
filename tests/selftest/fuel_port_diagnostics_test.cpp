/*
 * Checks the diagnostics that tell whether a fuel port can be seen and picked from a stand. The
 * first tests feed plain values or recorded callbacks to the rules for visibility, port type and
 * search order. The rest run portDiagnosticFor and serviceAimDebug on a playing App, with either
 * the built-in jeep or a built floor and tank beside the player. Those two write their findings as
 * text lines into the report, so the tests read the captured text and expect the check count to
 * stay at zero unless a capture is made.
 */
#include "selftest/support/fuel_port_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/interaction/fuel_hose_tool.h"
#include "selftest/support/custom_builds.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;
using selftesttest::TestReport;

// A port is visible when the ray meets its sphere, the eye is within 8 m inclusive, and no scene
// hit lies clearly in front of it. With the sphere at 3 m, a hit at 2.9 m is tolerated and one at
// 2.8 m hides the port, so the allowance lies between 0.1 and 0.2 m. A hit beyond the sphere
// doesn't matter.
TEST(PortVisible, RangeSphereAndObstructionAllowance)
{
    struct Case {
        const char* name;
        bool sphereHit;
        double eyeToPort;
        bool obstructionHit;
        float obstructionDistance;  // the sphere lies 3 m along the ray
        bool visible;
    };
    const Case cases[] = {
        {"clear", true, 5.0, false, 0.0f, true},
        {"at 8 m", true, 8.0, false, 0.0f, true},
        {"beyond 8 m, sphere hit", true, 8.01, false, 0.0f, false},
        {"beyond 8 m, hit behind", true, 9.0, true, 4.0f, false},
        {"sphere missed", false, 3.0, false, 0.0f, false},
        {"scene hit 0.1 m short", true, 3.0, true, 2.9f, true},
        {"scene hit 0.2 m short", true, 3.0, true, 2.8f, false},
        {"scene hit behind", true, 3.0, true, 3.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portVisible(c.sphereHit, 3.0f, c.eyeToPort, c.obstructionHit, c.obstructionDistance), c.visible);
    }
}

TEST(EffectivePortType, ATankFlaggedTypeZeroIsAnOutlet)
{
    struct Case {
        int32_t type;
        bool tank;
        int32_t effective;
    };
    // The flag changes type 0 into 1 and leaves types 1 and 2 as they are. Without the flag the
    // type passes through.
    const Case cases[] = {{0, true, 1}, {0, false, 0}, {1, true, 1}, {2, false, 2}, {3, false, 3}, {2, true, 2}};
    for (const Case& c : cases) {
        // Type and flag are joined into one number for the trace, so type 2 with the flag set
        // reads 21.
        SCOPED_TRACE(c.type * 10 + c.tank);
        AimedFuelPort picked;
        picked.partId = 7;
        picked.portType = c.type;
        picked.typeOne = c.tank;
        EXPECT_EQ(effectivePortType(picked), c.effective);
    }
}

TEST(ServiceSearch, OneLinePerStandingSurfaceAndTheCaptureOnlyAtTwentyCentimetres)
{
    struct Case {
        const char* name;
        std::set<double> surfaces;
        double picksAt;  // -1 never
        std::vector<double> attempts;
        int32_t captures;
        bool found;
    };
    // The offsets are tried in the order 0.2, 0.4, 0.6, 0.0, leaving out those with no surface and
    // ending at the first pick. The capture belongs to the attempt at 0.2, so without a surface
    // there the count stays 0, even if other attempts follow.
    const Case cases[] = {
        {"every surface, no pick", {0.0, 0.2, 0.4, 0.6}, -1.0, {0.2, 0.4, 0.6, 0.0}, 1, false},
        {"no surface at 0.2", {0.0, 0.4, 0.6}, -1.0, {0.4, 0.6, 0.0}, 0, false},
        {"no surface", {}, -1.0, {}, 0, false},
        {"picked at 0.2, captured first", {0.0, 0.2, 0.4, 0.6}, 0.2, {0.2}, 1, true},
        {"picked at 0.4", {0.0, 0.2, 0.4, 0.6}, 0.4, {0.2, 0.4}, 1, true},
        {"picked at 0.0", {0.0}, 0.0, {0.0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> attempts;
        int32_t captures = 0;
        ServiceSearchSteps steps;
        // The set and the pick compare doubles exactly, so the search must pass these same
        // literals and not sums such as 0.2 + 0.2 + 0.2.
        steps.standAt = [&](double dz) { return c.surfaces.count(dz) != 0; };
        steps.attempt = [&](double dz) {
            attempts.push_back(dz);
            return dz == c.picksAt;
        };
        steps.capture = [&] {
            // The capture has to come straight after the attempt at 0.2 and before the next one.
            // In the case picked at 0.2 it still happens, although the search has already
            // succeeded.
            EXPECT_EQ(attempts.back(), 0.2);
            ++captures;
        };
        EXPECT_EQ(runServiceSearch(steps), c.found);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(captures, c.captures);
    }
}

TEST(PointText, NoBlanksDefaultNumbers)
{
    // Default stream formatting keeps six significant digits and drops trailing zeros. So 1.0
    // prints as 1, and -1234567 is rounded to -1.23457e+06.
    EXPECT_EQ(pointText(Vec3{1.0, 2.5, -1234567.0}), "(1,2.5,-1.23457e+06)");
}

// The App with the built-in jeep beside the player.
App& jeepApp()
{
    App& app = playingApp();
    World& world = app.world;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    const Vec3 feet = world.playerPosition;
    // The ground is sampled under the jeep's own x and not under the player, so the jeep rests on
    // the terrain if the ground slopes.
    world.jeepPosition = Vec3{feet.x + 4.0, world.groundHeight(feet.x + 4.0, feet.z), feet.z};
    world.jeepYaw = 0.0f;
    return app;
}

TEST(PortDiagnosticFor, AMissingPortWritesTheInvalidLine)
{
    struct Case {
        bool tank;
        const char* line;
    };
    for (const Case& c : {Case{true, "PORT DIAGNOSTIC invalid id=4242 tank=1\n"},
                          Case{false, "PORT DIAGNOSTIC invalid id=4242 tank=0\n"}}) {
        SCOPED_TRACE(c.tank);
        App& app = jeepApp();
        TestReport out;
        EXPECT_FALSE(portDiagnosticFor(app, out.report, 4242, c.tank));
        EXPECT_EQ(out.text.str(), c.line);
        EXPECT_EQ(out.report.checks, 0);
    }
    App& app = jeepApp();
    TestReport out;
    // For a port that doesn't exist, serviceAimDebug also answers false but writes nothing, unlike
    // portDiagnosticFor.
    EXPECT_FALSE(serviceAimDebug(app, out.report, 4242, 2, 0));
    EXPECT_EQ(out.text.str(), "");
}

TEST(PortDiagnosticFor, TheJeepPortIsPickedFromACandidateEye)
{
    App& app = jeepApp();
    TestReport out;
    const bool picked = portDiagnosticFor(app, out.report, 0, false);
    const std::string text = out.text.str();
    // Searching backward from position 0 can match at the very start or not at all, so this tests
    // for a prefix. The prefix holds candidate=0, which makes the first candidate the first line.
    ASSERT_EQ(text.rfind("PORT DIAGNOSTIC actual id=0 tank=0 candidate=0 port=(", 0), 0u) << text;
    EXPECT_NE(text.find(" sphere="), std::string::npos);
    EXPECT_NE(text.find(" pickedTank="), std::string::npos);
    EXPECT_EQ(out.report.checks, 0);
    EXPECT_TRUE(picked) << text;
    // The last line is the candidate that picked it, with the jeep's port as the pick.
    const std::size_t last = text.rfind("PORT DIAGNOSTIC");
    EXPECT_NE(text.find(" picked=0 pickedTank=0\n", last), std::string::npos) << text;
}

TEST(ServiceAimDebug, TheRingSearchFindsTheJeepPort)
{
    App& app = jeepApp();
    TestReport out;
    EXPECT_TRUE(serviceAimDebug(app, out.report, 0, 0, 0));
    // Only the service search at a tank's fill opening writes lines.
    EXPECT_EQ(out.text.str(), "");
    // The search moves the player while it looks for a view, and the stand it ends on must leave
    // the body free.
    EXPECT_FALSE(app.world.isBodyBlocked(app.world.playerPosition));
}

TEST(ServiceAimDebug, TheServiceSearchBesideATankWritesItsLinesAndOneCapture)
{
    App& app = playingApp();
    World& world = app.world;
    const Vec3 feet = world.playerPosition;
    const Vec3 origin{feet.x + 6.0, world.groundHeight(feet.x + 6.0, feet.z), feet.z};
    const int32_t build = appendBuildRecord(world, origin);
    // The floor is 0.1 thick around y = 0.5 and reaches 1.5 to each side and 2.5 to front and
    // back, so the tank at x = 0.9, z = -1.5 stands over it and leaves room beside it.
    const int32_t floor = appendPart(world, customVehiclePart(build, kindValue(PartKind::PlywoodPanel), 0, 0.0f, 0.0f,
                                                              Vec3{0.0, 0.5, 0.0}, Vec3{3.0, 0.1, 5.0}));
    const int32_t tank = appendPart(world, customVehiclePart(build, kindValue(PartKind::FuelTank), floor, 0.0f, 0.0f,
                                                             Vec3{0.9, 0.8, -1.5}, Vec3{}));
    // A port key holds the port type in the upper 32 bits and the part id in the lower 32. For a
    // tank with id 9 this gives 8589934592 + 9 = 8589934601. The cast to uint32_t keeps the sign
    // of the id out of the upper half.
    const uint64_t fillOpening = (uint64_t{2} << 32) | static_cast<uint32_t>(tank);
    ASSERT_TRUE(world.fluidPortPosition(fillOpening).valid);
    app.draw();

    TestReport out;
    serviceAimDebug(app, out.report, fillOpening, 2, build);
    std::istringstream lines(out.text.str());
    std::vector<std::string> service;
    std::vector<std::string> others;
    for (std::string line; std::getline(lines, line);) {
        (line.rfind("SERVICE_AIM dz=", 0) == 0 ? service : others).push_back(line);
    }
    ASSERT_GE(service.size(), 1u) << out.text.str();
    // The search has four offsets to try and writes at most one line for each. It may stop early,
    // so the number of lines isn't fixed.
    EXPECT_LE(service.size(), 4u);
    EXPECT_EQ(service.front().rfind("SERVICE_AIM dz=0.2 local=", 0), 0u) << service.front();
    EXPECT_NE(service.front().find(" playerCollision="), std::string::npos);
    EXPECT_NE(service.front().find(" picked="), std::string::npos);
    // The debug capture, recorded by the capture's own check.
    ASSERT_EQ(others.size(), 1u) << out.text.str();
    EXPECT_EQ(others[0], "PASS: 0742-tank-service-opening-debug.png");
    // The capture is written beside the save folder, in its parent, and not inside it.
    EXPECT_TRUE(std::filesystem::exists(app.saveRoot.parent_path() / "0742-tank-service-opening-debug.png"));
}

}  // namespace
}  // namespace korvale
