/*
 * Tests the gauge viewport rule of the vehicle equipment check, first on bare screen points and
 * then through a complete run. The point test feeds positions on both sides of the limits to the
 * fit function and needs no App. The run test takes a playing App, adds a gauge through a staging
 * hook and reads the verdicts back out of the text report. It copies the World beforehand, because
 * the run has to hand it back unchanged.
 */
#include "selftest/vehicles/vehicle_equipment_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(GaugeRimPointFits, KeepsClearOfTheEdgesAndTheHudStrip)
{
    struct Case {
        const char* name;
        float x;
        float y;
        bool expected;
    };
    // A 1440 x 900 view: inside means 20 < x < 1420 and 20 < y < 860.
    const Case cases[] = {
        {"centre", 720.0f, 450.0f, true},
        {"x on the left margin", 20.0f, 450.0f, false},
        {"just right of the left margin", 20.5f, 450.0f, true},
        {"y on the top margin", 720.0f, 20.0f, false},
        {"x on the right margin", 1420.0f, 450.0f, false},
        {"just left of the right margin", 1419.5f, 450.0f, true},
        {"y on the bottom margin", 720.0f, 860.0f, false},
        {"just above the bottom margin", 720.0f, 859.5f, true},
        {"inside the bottom 40 px", 720.0f, 870.0f, false},
        {"behind the camera", -5000.0f, 450.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gaugeRimPointFits(c.x, c.y, 1440, 900), c.expected);
    }
}

TEST(VehicleEquipmentCheck, AThirdJeepGaugeFailsTheViewportCheck)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    VehicleEquipmentCheckHooks hooks;
    hooks.jeepStaged = [](World& world) {
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::Speedometer)) {
                // The gauge is copied before push_back, which may reallocate the vector and leave
                // part dangling. The break then leaves the loop before its invalidated iterators
                // are used again.
                Part extra = part;
                extra.id = world.nextPartId++;
                extra.kind = kindValue(PartKind::Tachometer);
                world.parts.push_back(extra);
                break;
            }
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runVehicleEquipmentCheck(app, report, hooks));
    const std::string text = report.str();
    const std::string sentence =
        "Both physical gauge faces, complete scales and labels fit the normal forward first-person viewport\n";
    const std::size_t jeep = text.find("Jeep eye=");
    ASSERT_NE(jeep, std::string::npos) << text;
    const std::string jeepPart = text.substr(jeep);
    EXPECT_EQ(countOf(jeepPart, "\n gauge "), 3) << text;
    EXPECT_NE(jeepPart.find("FAIL " + sentence), std::string::npos) << text;
    // The text ahead of the Jeep section holds the same sentence with PASS, so the extra gauge
    // fails the Jeep's view alone.
    EXPECT_NE(text.substr(0, jeep).find("PASS " + sentence), std::string::npos) << text;
    // 18 passes and one failure add up to the 19 checks of the summary line, so the third gauge
    // upsets nothing else.
    EXPECT_EQ(countOf(text, "PASS "), 18) << text;
    EXPECT_NE(text.find("Vehicle equipment App checks=19 failures=1\n"), std::string::npos) << text;
    // The App's World comes back.
    EXPECT_TRUE(app.world == before);
}

}  // namespace
}  // namespace korvale
