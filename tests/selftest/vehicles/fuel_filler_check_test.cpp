#include "selftest/vehicles/fuel_filler_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "selftest/support/fixture_report.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// A failed fatal check ends the run with its own line and the stop line (two failures);
// a service's exception writes only the stop line (one).
TEST(FuelFillerCheck, StopRuleCountsFatalChecksTwiceAndExceptionsOnce)
{
    struct Case {
        const char* name;
        std::function<void(FixtureReport&)> body;
        const char* text;
        int32_t checks;
        int32_t failures;
    };
    const Case cases[] = {
        {"pass", [](FixtureReport& report) { require(report, true, "Tank found"); }, "PASS: Tank found\n", 1, 0},
        {"failed require",
         [](FixtureReport& report) {
             require(report, false, "Tank found");
             require(report, true, "Never reached");
         },
         "FAIL: Tank found\nFAIL: Filler diagnostic stopped: Tank found\n", 1, 2},
        {"service exception", [](FixtureReport&) { throw std::runtime_error("Save text is damaged."); },
         "FAIL: Filler diagnostic stopped: Save text is damaged.\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream stream;
        FixtureReport report{stream};
        runGuarded(report, stops::fuelFiller, [&] { c.body(report); });
        EXPECT_EQ(stream.str(), c.text);
        EXPECT_EQ(report.checks, c.checks);
        EXPECT_EQ(report.failures, c.failures);
        EXPECT_EQ(summaryLine(SummaryForm::Semicolon, "Fuel Filler App", report),
                  "Fuel Filler App checks=" + std::to_string(c.checks) + "; failures=" + std::to_string(c.failures));
    }
}

// Without its fill hose the bus's filler feeds no tank: the second check fails fatally
// and the run ends at the stop line and the summary.
TEST(FuelFillerCheck, BusWithoutItsFillHoseStopsAtTheFiller)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    FuelFillerCheckHooks hooks;
    hooks.staged = [](World& world) { world.fillHoses.clear(); };
    EXPECT_FALSE(runFuelFillerCheck(app, report, {}, hooks));
    EXPECT_EQ(report.str(),
              "PASS: Reference bus remains present in the test world\n"
              "FAIL: One external filler connects to the existing underfloor fuel tank\n"
              "FAIL: Filler diagnostic stopped: One external filler connects to the existing underfloor fuel tank\n"
              "Fuel Filler App checks=2; failures=2\n");
}

}  // namespace
}  // namespace korvale
