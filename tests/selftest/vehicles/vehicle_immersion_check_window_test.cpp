/*
 * Runs the complete vehicle immersion check in a window and breaks the car through hooks, to see
 * which faults end the run and which are merely reported. One hook acts after the car is spawned,
 * the other after the cockpit views. The tests compare the report text, and check that World and
 * window size are back as they were even when the run stops halfway.
 */
#include "selftest/vehicles/vehicle_immersion_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

void deleteLeftDoor(World& world, int32_t car)
{
    std::erase_if(world.parts, [car](const Part& part) {
        return part.assemblyId == car && part.kind == kindValue(PartKind::RoadsterLeftDoor);
    });
}

// The car id goes unused: steering links go from the whole World, while links of other types stay.
void removeSteeringLinks(World& world, int32_t)
{
    std::erase_if(world.mechanicalLinks,
                  [](const MechanicalLink& link) { return link.type == mechanicalSteeringLink; });
}

int countLines(const std::string& text, const std::string& start)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 can match only at the start of the line, so text further along is
        // not counted.
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

// The door is gone right after the spawn, so the run ends before its first picture.
TEST(VehicleImmersionCheck, MissingLeftDoorStopsTheRunAndPutsEverythingBack)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    const bool hudHidden = app.hudHidden;
    std::ostringstream report;
    ImmersionHooks hooks;
    hooks.afterSpawn = deleteLeftDoor;
    EXPECT_FALSE(runVehicleImmersionCheck(app, report, app.saveRoot.parent_path(), hooks));
    // The whole report is compared, so a further check or capture would show. The stop adds a
    // failure but no check, which is why one passed check stands beside one failure.
    EXPECT_EQ(report.str(),
              "PASS: Immersion test uses the production car on naturally gentle terrain\n"
              "FAIL: Immersion diagnostic stopped: Factory immersion component missing\n"
              "Vehicle immersion App checks=1; failures=1; actual captures=0\n");
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.hudHidden, hudHidden);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
}

// Without steering links the wheel never turns: the opposite-inputs check fails and the
// run goes on through the footwell and body-fit views, until a door deleted after the
// cockpit stops it (which keeps the test to the cockpit's ten captures).
TEST(VehicleImmersionCheck, UnlinkedSteeringFailsTheOppositeInputsAndTheRunGoesOn)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    const std::filesystem::path directory = app.saveRoot.parent_path() / "immersion";
    std::ostringstream report;
    ImmersionHooks hooks;
    hooks.afterSpawn = removeSteeringLinks;
    hooks.afterCockpit = deleteLeftDoor;
    EXPECT_FALSE(runVehicleImmersionCheck(app, report, directory, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("\nImmersion actual viewport="), std::string::npos);
    // One search string spans three lines, so they must follow each other directly: after the
    // failed steering check the run goes on to the terrain wait and the export.
    EXPECT_NE(text.find("FAIL: Opposite real steering inputs produce opposite rim/hand angles and neutral centres "
                        "the wheel\n"
                        "PASS: Immersion terrain stream completes before capture\n"
                        "PASS: Actual game immersion screenshot exports\n"),
              std::string::npos);
    // The summary follows the stop directly, so no later view was tried.
    EXPECT_NE(text.find("FAIL: Immersion diagnostic stopped: Factory immersion component missing\n"
                        "Vehicle immersion App checks="),
              std::string::npos);
    EXPECT_NE(text.find("; actual captures=10\n"), std::string::npos);
    EXPECT_EQ(countLines(text, "Gauge material="), 9);
    EXPECT_TRUE(std::filesystem::exists(directory / "0742-immersion-radio-clearance.png"));
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
}

}  // namespace
}  // namespace korvale
