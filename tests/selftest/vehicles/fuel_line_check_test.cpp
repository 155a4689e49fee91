/*
 * Tests the fuel line check in two layers. The small tests fix the text of its outlet and summary
 * lines and the order of the eye positions it tries around a port, all without an App. The last
 * test takes the jeep's tank away through the staged hook and shows that the run reports the loss
 * and still goes on to its summary.
 */
#include "selftest/vehicles/fuel_line_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "selftest/support/fixture_report.h"
#include "selftest/support/fuel_port_diagnostics.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

TEST(FuelLineCheck, ProposedOutletLinesPrintTheSinglePrecisionPointsShortly)
{
    // Widened to double, -0.8f is about -0.80000001, so the line only reads -0.8 if the value is
    // printed in single precision. A whole number such as 1.0f loses its decimals.
    EXPECT_EQ(proposedOutletLine(Vec3{-0.8f, 0.88f, 1.18f}, 3), "PROPOSED OUTLET local=(-0.8,0.88,1.18) clearCandidates=3\n");
    EXPECT_EQ(proposedOutletLine(Vec3{-0.52f, 0.88f, 1.0f}, 0), "PROPOSED OUTLET local=(-0.52,0.88,1) clearCandidates=0\n");
}

TEST(FuelLineCheck, SummaryPutsTheCountFirst)
{
    std::ostringstream stream;
    FixtureReport report{stream};
    report.checks = 24;
    report.failures = 1;
    // The label starts with a space because this form puts the count directly in front of it.
    EXPECT_EQ(summaryLine(SummaryForm::CountFirst, " fuel hose application", report),
              "24 fuel hose application checks, failures=1");
}

TEST(FuelLineCheck, CandidateEyesFollowTheFixedOrder)
{
    const std::array<Vec3, 10> expected{Vec3{-1, 0.5, 0}, Vec3{0, 1, 1},  Vec3{0, 1, -1}, Vec3{-1, 1, 1},
                                        Vec3{1, 1, 1},    Vec3{0, 1, 0},  Vec3{1, 0, 0},  Vec3{-1, 0, 0},
                                        Vec3{0, 0, 1},    Vec3{0, 0, -1}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Comparing index by index makes the order part of the test, so the same offsets in
        // another sequence would fail.
        EXPECT_EQ(portCandidateOffsets()[i].x, expected[i].x);
        EXPECT_EQ(portCandidateOffsets()[i].y, expected[i].y);
        EXPECT_EQ(portCandidateOffsets()[i].z, expected[i].z);
    }
}

// Without the jeep's tank the factory line is missing and its outlet cannot be picked;
// the run still reaches the bus, the custom build and the summary.
TEST(FuelLineCheck, JeepWithoutItsTankFailsTheFactoryLine)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    FuelLineCheckHooks hooks;
    hooks.staged = [](World& world) {
        // Only a tank mounted on the jeep is erased, and tanks elsewhere stay. The list is edited
        // directly, so notePartListChanged has to follow to report the change.
        std::erase_if(world.parts,
                      [](const Part& part) { return part.kind == kindValue(PartKind::FuelTank) && part.onJeep; });
        world.fuelLines.clear();
        notePartListChanged(world);
    };
    EXPECT_FALSE(runFuelLineCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Factory jeep starts with one explicit fuel hose\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PORT DIAGNOSTIC invalid id=0 tank=1\n"), std::string::npos) << text;
    // A text that is not found gives npos, the largest position, so this also fails when the
    // outlet line is missing, not just when it comes after the first PASS.
    EXPECT_LT(text.find("PROPOSED OUTLET local=(-0.52,0.88,1)"), text.find("PASS: ")) << text;
    EXPECT_NE(text.find(" fuel hose application checks, failures="), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
