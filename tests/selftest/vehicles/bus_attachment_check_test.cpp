/*
 * Covers the naming of the bus attachment runs and the way the check gives up when its fixture is
 * incomplete. The names need no App. The second test takes a playing App, removes one part through
 * the staging hook, and expects the run to end at its first requirement with the App's World and
 * settings as they were.
 */
#include "selftest/vehicles/bus_attachment_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/construction/part_kind.h"
#include "sim/construction/part_removal.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

TEST(BusAttachmentWorldName, NamesEachOfTheFifteenRunsOnce)
{
    // The order matters, because the vectors are compared element by element: the mode changes
    // fastest, so all three modes of one scenario come before the next scenario.
    const std::vector<std::string> expected{
        "front bumper 0",        "front bumper 1",        "front bumper 2",
        "rear bumper 0",         "rear bumper 1",         "rear bumper 2",
        "exterior side panel 0", "exterior side panel 1", "exterior side panel 2",
        "aisle deck 0",          "aisle deck 1",          "aisle deck 2",
        "hood grille detail 0",  "hood grille detail 1",  "hood grille detail 2",
    };
    std::vector<std::string> names;
    for (int32_t scenario = 0; scenario < busAttachmentScenarios; ++scenario) {
        for (int32_t mode = 0; mode < busAttachmentModes; ++mode) {
            names.push_back(busAttachmentWorldName(scenario, mode));
        }
    }
    EXPECT_EQ(names, expected);
    // Scenario numbers run from 0 to busAttachmentScenarios - 1, and the numbers just outside
    // either end give an empty name.
    EXPECT_EQ(busAttachmentScenarioName(-1), "");
    EXPECT_EQ(busAttachmentScenarioName(busAttachmentScenarios), "");
}

TEST(BusAttachmentCheck, ABusWithoutItsBonnetStopsAtTheFirstCheckAndRestoresTheApp)
{
    App& app = playingApp(320, 200);
    app.buildMode = false;
    app.jeepAttachment = true;
    app.selectedHotbarSlot = 1;
    app.freeAimDistance = 3.0f;
    const World before = app.world;
    BusAttachmentCheckHooks hooks;
    hooks.staged = [](World& world) {
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusBonnet)) {
                eraseRecoveredPart(world, part.id);
                // Leaves at once, because erasing a part may move the ones the loop is walking
                // over.
                return;
            }
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runBusAttachmentCheck(app, report, hooks));
    // The whole report is compared, so no further check may run after the first one. The stop line
    // counts as a failure but not as a check.
    EXPECT_EQ(report.str(),
              "FAIL Bus fixture retains actual chassis, side panel and bonnet parts\n"
              "FAIL Bus attachment validation stopped: Bus fixture retains actual chassis, side panel and bonnet "
              "parts\n"
              "Bus attachment App checks=1 failures=2\n");
    // The hook's removal must not reach the caller: the World has to equal the copy taken before
    // the run. The App's own settings lie outside that comparison and follow separately.
    EXPECT_TRUE(app.world == before);
    EXPECT_FALSE(app.buildMode);
    EXPECT_TRUE(app.jeepAttachment);
    EXPECT_EQ(app.selectedHotbarSlot, 1);
    EXPECT_EQ(app.freeAimDistance, 3.0f);
}

}  // namespace
}  // namespace korvale
