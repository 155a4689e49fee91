/*
 * Tests the fuel filler check from its stop rule up to a complete run on a save file. The first
 * test drives the guard and the report directly with small bodies, without an App. The second
 * removes the link between filler and tank and expects the run to stop there. The last one builds
 * a World, writes it out as text, hands the path to the check and then compares the file with the
 * text it was written from.
 */
#include "selftest/vehicles/fuel_filler_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <fstream>

#include "selftest/support/fixture_report.h"
#include "save/save_text_writer.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// A failed fatal check ends the run with its own line and the stop line (two failures);
// a service's exception writes only the stop line (one).
TEST(FuelFillerCheck, StopRuleCountsFatalChecksTwiceAndExceptionsOnce)
{
    // Each case pairs a body to run under the guard with the exact text and the two counts it must
    // leave in the report.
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
             // This line must not run: the failed require above leaves the body at once, which is
             // why the case expects one check and not two.
             require(report, true, "Never reached");
         },
         "FAIL: Tank found\nFAIL: Filler diagnostic stopped: Tank found\n", 1, 2},
        {"service exception", [](FixtureReport&) { throw std::runtime_error("Save text is damaged."); },
         "FAIL: Filler diagnostic stopped: Save text is damaged.\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream stream;
        // The report starts from zero for each case, so the expected counts are those of one body
        // alone.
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
    // Only the link is removed. Filler and tank stay in the World, so the check for the bus still
    // passes and the connection is what fails.
    hooks.staged = [](World& world) { world.fillHoses.clear(); };
    EXPECT_FALSE(runFuelFillerCheck(app, report, {}, hooks));
    EXPECT_EQ(report.str(),
              "PASS: Reference bus remains present in the test world\n"
              "FAIL: One external filler connects to the existing underfloor fuel tank\n"
              "FAIL: Filler diagnostic stopped: One external filler connects to the existing underfloor fuel tank\n"
              "Fuel Filler App checks=2; failures=2\n");
}

// A camp save: the reference bus, eighteen lone healthy benches and a switch build lit by
// six troffers, as a player's test camp holds them.
std::string campSaveText()
{
    World world;
    // Camp and jeep are switched off and the camp position is moved 10000 away on both axes, well
    // clear of the origin, around which everything below is placed.
    world.campEnabled = false;
    world.jeepPresent = false;
    world.generation = 3;
    world.contentRevision = 6;
    world.initialStockAdded = true;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    suppressSitesNearOrigin(world);
    // The 3 passed to terrainHeight here and below must equal the generation set above. With
    // another value the heights would come from different terrain, and the builds would float or
    // sink.
    world.spawnReferenceBus(0.0f, 100.0f, Vec3{0.0, terrainHeight(world.seed, 3, 0.0, 0.0), 0.0});
    std::string message;
    for (int i = 0; i < 18; ++i) {
        // The remainder picks the column and the integer division the row, giving three rows of
        // six benches two units apart. Bench 7, for example, lands at x 22 and z 12.
        const double x = 20.0 + 2.0 * (i % 6);
        const double z = 10.0 + 2.0 * (i / 6);
        int32_t build = 0;
        // Each bench gets a build of its own, whose id comes back through build. Sharing one build
        // would join the benches together, and they would no longer be freestanding.
        EXPECT_TRUE(createAssembly(world, build, message, Vec3{x, terrainHeight(world.seed, 3, x, z) + 0.3, z}));
        AppendedPart bench;
        bench.kind = kindValue(PartKind::BusBench);
        bench.assemblyId = build;
        appendPart(world, bench);
    }
    int32_t bay = 0;
    EXPECT_TRUE(createAssembly(world, bay, message, Vec3{-20.0, terrainHeight(world.seed, 3, -20.0, 20.0) + 2.5, 20.0}));
    AppendedPart lightSwitch;
    lightSwitch.kind = kindValue(PartKind::WallLightSwitch);
    // The switch and the six troffers carry the same build id, which is what puts them in one
    // build.
    lightSwitch.assemblyId = bay;
    appendPart(world, lightSwitch);
    for (int i = 0; i < 6; ++i) {
        AppendedPart troffer;
        troffer.kind = kindValue(PartKind::FluorescentTroffer);
        troffer.assemblyId = bay;
        // Positions are relative to the build: the troffers run from x -2.5 to 2.5 in steps of
        // one.
        troffer.position = Vec3{-2.5 + i, 0.5, 0.0};
        appendPart(world, troffer);
    }
    const std::string text = serializeWorld(world, message);
    // An empty text means that serializing failed, and message then says why. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    EXPECT_FALSE(text.empty()) << message;
    return text;
}

// Diagnosing a camp save adds its load, bench, readiness, capture and source checks, and
// the file stays byte for byte as it was written.
TEST(FuelFillerCheck, CampSaveIsDiagnosedAndLeftUnchanged)
{
    App& app = playingApp(320, 200);
    test::TempDir directory;
    const std::filesystem::path source = directory.path / "camp.sav";
    const std::string text = campSaveText();
    {
        // Binary mode keeps line ends untranslated, which the byte comparison at the end relies
        // on. The enclosing block closes the file, so all of it is on disk before the check opens
        // it.
        std::ofstream file(source, std::ios::binary);
        file << text;
    }
    std::ostringstream report;
    EXPECT_TRUE(runFuelFillerCheck(app, report, source)) << report.str();
    const std::string lines = report.str();
    EXPECT_EQ(lines.find("FAIL"), std::string::npos) << lines;
    EXPECT_NE(lines.find("PASS: Copied staging world loads through the production reader\n"), std::string::npos);
    // The three lines are searched for as one string, so their order and the absence of anything
    // between them are tested too.
    EXPECT_NE(lines.find("PASS: The staged world supplies a full complement of eighteen healthy freestanding benches\n"
                         "PASS: Production scene waits for terrain and renderer readiness\n"
                         "PASS: 0742-bench-complement-and-bay.png\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("PASS: Diagnostic rendering and transfers leave the source save byte-identical\n"),
              std::string::npos);
    EXPECT_NE(lines.find("Fuel Filler App checks=34; failures=0\n"), std::string::npos) << lines;
    // The file is read again here, so the result does not depend on the check's own claim that the
    // save is unchanged.
    EXPECT_EQ(test::readFile(source), text);
}

}  // namespace
}  // namespace korvale
