#include "selftest/actors/combat_application_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/state/placement_state.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/terrain_waits.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_run.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The App in play with the build's sounds, played through the audio library's null
// output (no sound card needed).
App& audibleApp()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    App& app = playingApp();
    app.assetsDirectory = korvale::test::assetsDir();
    return app;
}

// The aim picks meet only the ground the renderer has streamed. In the combat check the
// visual fixture's frames at (200, h, 200) of the same default World stream the tiles
// (384 m each) around the origin; the application fixture draws none itself. The
// streaming World is dropped again, so the fixture still saves and puts back the test's.
void streamTerrainAsTheVisualFixtureLeavesIt(App& app)
{
    const World kept = app.world;
    app.world = World{};
    const double h = terrainHeight(app.world.seed, app.world.generation, 200.0, 200.0);
    app.world.playerPosition = Vec3{200.0, h, 200.0};
    const WorldCamera camera = perspectiveCamera(Vec3{200.0, h + 1.6, 200.0}, Vec3{200.0, h + 1.0, 190.0}, 60.0f);
    const TerrainWaitOutcome outcome = waitForSettledTerrain(
        300, [&] { drawSceneFrame(app, camera, SceneFrameSettings{}); },
        [&] { return app.renderer.streamingStats(); },
        [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); });
    ASSERT_TRUE(outcome.ready);
    app.world = kept;
}

TEST(CombatApplicationCheck, SummaryLineHasNoSemicolon)
{
    struct Case {
        int checks, failures;
        const char* line;
    };
    const Case cases[] = {
        {58, 0, "Combat application checks=58 failures=0"},
        {49, 0, "Combat application checks=49 failures=0"},
        {58, 1, "Combat application checks=58 failures=1"},
    };
    for (const Case& c : cases) {
        std::ostringstream text;
        FixtureReport report{text};
        report.checks = c.checks;
        report.failures = c.failures;
        EXPECT_EQ(summaryLine(SummaryForm::Blank, combatApplicationTitle, report), c.line);
    }
    EXPECT_EQ(checkLine(CheckForm::Older, true, "Chat right-click cannot stab"), "PASS Chat right-click cannot stab\n");
    EXPECT_EQ(checkLine(CheckForm::Older, false, "Chat right-click cannot stab"), "FAIL Chat right-click cannot stab\n");
}

TEST(CombatApplicationCheck, OnlyAnOrdinaryPartPreviewIsANormalPlacement)
{
    PlacementState part;
    part.active = true;
    EXPECT_TRUE(isNormalPlacementPreview(part));

    struct Case {
        const char* name;
        void (*change)(PlacementState&);
    };
    const Case cases[] = {
        {"no preview", [](PlacementState& p) { p.active = false; }},
        {"a loose item", [](PlacementState& p) { p.looseItemPreview = true; }},
        {"a storage region", [](PlacementState& p) { p.storageRegion = true; }},
        {"a held build", [](PlacementState& p) { p.heldAssemblyPreview = true; }},
        {"a trailer wheel", [](PlacementState& p) { p.axleSocketPart = 12; }},
        {"a jeep component", [](PlacementState& p) { p.jeepSlot = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementState preview = part;
        c.change(preview);
        EXPECT_FALSE(isNormalPlacementPreview(preview));
    }
}

TEST(CombatApplicationCheck, RealRunPassesEveryCheckAndPutsTheAppBack)
{
    App& app = audibleApp();
    streamTerrainAsTheVisualFixtureLeavesIt(app);
    app.options.volume = 0.6f;
    app.options.audioCategories[2] = 0.7f;
    app.options.headBob = 0.4f;
    app.selectedHotbarSlot = 3;
    app.screen = App::Screen::Pause;
    app.buildMode = true;
    app.worldOpen = false;
    app.weaponSelectionMemo = 4;
    app.placement.active = true;
    app.world.hotbar[2].kind = kindValue(ItemKind::Hammer);
    app.world.hotbar[2].count = 1;
    const World world = app.world;
    const Options options = app.options;

    std::ostringstream report;
    const bool passed = runCombatApplicationCheck(app, report);
    const std::string text = report.str();

    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "PASS "), 58) << text;
    EXPECT_EQ(countOf(text, "FAIL "), 0) << text;
    EXPECT_EQ(countOf(text, "\nPASS B produces a valid normal placement preview for each tool/weapon\n"), 7);
    EXPECT_EQ(countOf(text, "PASS Placed shotgun recovery preserves its loaded ammunition\n"), 1);
    EXPECT_EQ(countOf(text, "PASS Effects volume mutes weapon and impact audio\n"), 1);
    EXPECT_EQ(text.rfind("PASS Selecting a machete in an action slot equips it\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("\nCombat application checks=58 failures=0\n")) << text;

    EXPECT_TRUE(app.world == world);
    EXPECT_TRUE(app.options == options);
    EXPECT_EQ(app.screen, App::Screen::Pause);
    EXPECT_EQ(app.selectedHotbarSlot, 3);
    EXPECT_FALSE(app.worldOpen);
    EXPECT_TRUE(app.buildMode);
    EXPECT_TRUE(app.placement == PlacementState{});
    EXPECT_EQ(app.weaponSelectionMemo, -2);
    EXPECT_FALSE(app.audio.effectStats().ready);
    app.screen = App::Screen::Playing;
    app.buildMode = false;
    app.worldOpen = true;
}

TEST(CombatApplicationCheck, AHammerInTheMacheteSlotFailsTheEquipCheck)
{
    App& app = audibleApp();
    CombatApplicationHooks hooks;
    hooks.staged = [](App& staged) {
        staged.world.hotbar[0].kind = kindValue(ItemKind::Hammer);
        staged.world.hotbar[0].count = 1;
    };
    std::ostringstream report;
    EXPECT_FALSE(runCombatApplicationCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL Selecting a machete in an action slot equips it\n"), 1) << text;
    EXPECT_EQ(countOf(text, "Combat application checks=58 failures="), 1) << text;
    EXPECT_EQ(countOf(text, "failures=0\n"), 0) << text;
}

// The audio library picks its output once per process, so this runs in a fresh one:
// the test starts its own program again, with only itself selected and an output
// driver that does not exist.
TEST(CombatApplicationCheck, WithoutAnAudioDeviceOneLineReplacesTheAudioChecks)
{
    if (std::getenv("KORVALE_COMBAT_NO_AUDIO_CHILD") == nullptr) {
        EXPECT_EQ(test::runTestInChild("CombatApplicationCheck.WithoutAnAudioDeviceOneLineReplacesTheAudioChecks",
                                       {"KORVALE_COMBAT_NO_AUDIO_CHILD=1", "ALSOFT_DRIVERS=no-such-output"},
                                       "ALSOFT_DRIVERS="),
                  0);
        return;
    }
    App& app = playingApp();
    app.assetsDirectory = korvale::test::assetsDir();
    streamTerrainAsTheVisualFixtureLeavesIt(app);
    std::ostringstream report;
    EXPECT_TRUE(runCombatApplicationCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS "), 49) << text;
    EXPECT_EQ(countOf(text, "FAIL "), 0) << text;
    EXPECT_TRUE(text.ends_with("PASS Placed shotgun recovery preserves its loaded ammunition\n"
                               "Audio device unavailable; combat audio checks skipped\n"
                               "Combat application checks=49 failures=0\n"))
        << text;
}

}  // namespace
}  // namespace korvale
