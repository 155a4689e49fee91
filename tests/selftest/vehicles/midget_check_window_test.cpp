#include "selftest/vehicles/midget_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "selftest/vehicles/roadster_parts_layout.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// A weathered plank, a kind the layout's group table does not hold, bolted to the car's
// floor: recovery and refit take it like any part, the layout then has no place for it.
void addForeignPart(World& world, int32_t car)
{
    int32_t floor = 0;
    for (const Part& part : world.parts) {
        if (part.assemblyId == car && part.kind == kindValue(PartKind::RoadsterFloor)) {
            floor = part.id;
            break;
        }
    }
    world.addPrefabPart(car, 0, floor, 100.0f, 0.0f, Vec3{0.0, 0.4, 0.6}, {});
}

void emptyBatteries(World& world)
{
    for (Part& part : world.parts) {
        const int32_t item = itemKindForPart(part.kind);
        if (item == 89 || item == 90) {
            part.batteryCharge = 0.0f;
        }
    }
}

TEST(RoadsterPartsLayout, ForeignPartStopsTheLayoutAndPutsTheAppBack)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    std::ostringstream report;
    EXPECT_FALSE(checkRoadsterPartsLayout(app, report, app.saveRoot.parent_path(),
                                          addForeignPart));
    const std::string text = report.str();
    EXPECT_NE(text.find("PASS: No factory component is lost or duplicated by recovery/refit\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL: The labeled ground layout contains every factory part exactly once\n"
                        "FAIL: Midget ground-parts capture stopped: "
                        "The labeled ground layout contains every factory part exactly once\n"
                        "Midget ground-parts App checks="),
              std::string::npos);
    // The spawn, five checks for each of the 32 parts, the count and the layout.
    EXPECT_NE(text.find("Midget ground-parts App checks=163; failures=2\n"), std::string::npos);
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
    EXPECT_TRUE(app.worldOpen);
    EXPECT_FALSE(app.hudHidden);
}

// One whole run broken twice: the batteries are empty for the night capture (the run
// goes on) and the layout gets a part it cannot lay out.
TEST(MidgetCheck, EmptyBatteriesAndAForeignPartFailTheirChecksAndTheRunGoesOn)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    std::ostringstream report;
    MidgetCheckHooks hooks;
    hooks.layoutFactory = addForeignPart;
    hooks.beforeHeadlights = emptyBatteries;
    EXPECT_FALSE(runMidgetCheck(app, report, app.saveRoot.parent_path(), hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Roadster produces a real powered headlight projection pair\n"
                        "PASS: Roadster terrain stream is ready\n"),
              std::string::npos);
    EXPECT_NE(text.find("PASS: Ordinary placement API accepts recovered roadster seat outside its car\n"),
              std::string::npos);
    EXPECT_NE(text.find("Midget ground-parts App checks=163; failures=2\n"
                        "FAIL: All actual removable roadster parts recover/refit and export a grounded reference "
                        "layout\n"
                        "Midget App checks=91; failures=2\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(app.world == before);
    EXPECT_FALSE(app.hudHidden);
}

}  // namespace
}  // namespace korvale
