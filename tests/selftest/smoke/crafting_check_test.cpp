/*
 * Runs the crafting section on an App with a journey directory and compares its report line by
 * line, then looks at the pictures, the save file and the parts left behind. Two more runs break
 * one condition each: without a journey a single check fails and the summary still appears, while
 * a placement that adds no part ends the report early. The last two tests call the section's
 * helpers for the diagnostics line and the view direction directly.
 */
#include "selftest/smoke/crafting_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// std::getline drops the line feeds, and the final one adds no empty entry, so the result can be
// compared with a plain list of sentences.
std::vector<std::string> reportLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The App with a journey open, as the smoke run leaves it before the section.
App& appWithJourney(const std::string& journey)
{
    App& app = playingApp();
    // Both are set explicitly, since with online true the section's actions would go to the
    // recorder as commands instead of changing the World.
    app.online = false;
    app.commandRecorder = nullptr;
    app.worldOpen = true;
    app.journeyId = journey;
    // An empty name stands for no open journey, so no directory is made for it. The caller gets
    // the same App with an empty journey id, which is what makes the save fail.
    if (!journey.empty()) {
        std::filesystem::create_directories(app.saveRoot / journey);
    }
    return app;
}

TEST(CraftingSmokeCheck, RunsTheWholeWorkflowAndLeavesTheWiredBearing)
{
    App& app = appWithJourney("crafting-journey");
    const std::filesystem::path directory = app.saveRoot.parent_path();
    std::ostringstream report;

    const bool passed = runCraftingSmokeCheck(app, report);
    // The id is cleared as soon as the section ends, so the search for the save file below has to
    // spell out the journey's name instead of reading it from the App.
    app.journeyId.clear();

    EXPECT_TRUE(passed) << report.str() << app.notice;
    // The whole list is compared, so order matters as much as wording. It holds 28 PASS sentences
    // to match checks=28 in the summary; adding or removing a check means changing both.
    const std::vector<std::string> expected = {
        "PASS: P menu opens personal crafting without a workbench",
        "PASS: Personal crafting cannot create a pit without stones",
        "PASS: Personal recipe consumes eight carried stones across pack and held slots",
        "PASS: Personal crafting screen capture",
        "PASS: Crafted fire pit places through normal build transaction",
        "PASS: Aimed fire pit exposes the contextual E command",
        "PASS: E lights the player-built fire pit and provides nearby warmth",
        "PASS: E extinguishes the player-built fire pit",
        "PASS: X recovers a crafted fire pit without duplicating it",
        "PASS: Aimed placed troffer opens its four physical tube slots",
        "PASS: Tube installation transfers exact condition from selected held stock",
        "PASS: Tube removal clears only the chosen fixture slot",
        "PASS: Tube management screen capture",
        "PASS: Placed switch turns on nearby standalone fixture",
        "PASS: Placed switch turns its fixture off",
        "PASS: Recovering troffer returns its empty fixture plus every installed tube",
        "PASS: POI wall switch is reachable through production ray interaction",
        "PASS: POI switch scavenging persists its removal",
        "PASS: At least one generated building has an accessible wall switch",
        "PASS: Experimental camp lamp is granted exactly once",
        "PASS: Recovered experimental camp lamp does not respawn",
        "PASS: Lighting and crafted item state save through application",
        "PASS: Bearing bore remains an open hole for visible-surface targeting",
        "PASS: Socket placement fixture aims at the bearing within normal pitch limits",
        "PASS: Hardware build preview attaches source stem to rotating bearing face",
        "PASS: Committing onto a turned bearing preserves the preview's visible socket position",
        "PASS: Wire UI assigns driver seat directly to bearing and selects Steering mode",
        "PASS: Bearing mode/settings screen capture",
        "0.5.0 application checks=28; failures=0",
    };
    EXPECT_EQ(reportLines(report.str()), expected);

    for (const char* file : {"050-personal-crafting.png", "050-tube-settings.png", "050-bearing-settings.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / file)) << file;
    }
    bool saved = false;
    for (const auto& entry : std::filesystem::directory_iterator(app.saveRoot / "crafting-journey")) {
        // Searching backwards from position 0 can match only at the start of the name, so this
        // accepts names beginning with manual_ and ignores other entries in the journey's
        // directory.
        saved = saved || entry.path().filename().string().rfind("manual_", 0) == 0;
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    // Bearing, handlebar and seat, the seat steering the bearing.
    ASSERT_EQ(app.world.parts.size(), 3u);
    ASSERT_EQ(app.world.mechanicalLinks.size(), 1u);
    // The link runs from the last part, the seat, to the first, the bearing. The handlebar between
    // them is tied to the bearing by its parent id, not by a link.
    EXPECT_EQ(app.world.mechanicalLinks.front().fromPartId, app.world.parts.back().id);
    EXPECT_EQ(app.world.mechanicalLinks.front().toPartId, app.world.parts.front().id);
    EXPECT_EQ(app.world.parts[1].parentPartId, app.world.parts.front().id);
}

TEST(CraftingSmokeCheck, WithoutAnOpenJourneyTheSaveFails)
{
    App& app = appWithJourney("");
    app.worldOpen = true;
    std::ostringstream report;

    EXPECT_FALSE(runCraftingSmokeCheck(app, report));

    // Saving is the one check here that needs the journey. The rest pass, and the summary is still
    // written with a single failure.
    EXPECT_EQ(countOf(report.str(), "FAIL: Lighting and crafted item state save through application\n"), 1)
        << report.str();
    EXPECT_NE(report.str().find("; failures=1\n"), std::string::npos) << report.str();
}

TEST(CraftingSmokeCheck, APlacementThatAddsNoPartEndsTheSectionWithoutASummary)
{
    // Online every action becomes a command for the server; the recorder stands in for
    // one that never answers, so the pit never appears in the World.
    App& app = appWithJourney("crafting-journey");
    app.online = true;
    int commands = 0;
    app.commandRecorder = [&commands](const ClientCommand&) {
        ++commands;
        return true;
    };
    std::ostringstream report;

    const bool passed = runCraftingSmokeCheck(app, report);
    // The recorder holds a reference to the local commands, so it must be detached before this
    // test returns. Doing so ahead of the assertions also covers an early return from
    // ASSERT_FALSE.
    app.online = false;
    app.commandRecorder = nullptr;
    app.journeyId.clear();

    EXPECT_FALSE(passed);
    // Shows that the section did send something; otherwise the missing pit could mean that no
    // action was ever tried.
    EXPECT_GT(commands, 0);
    const std::vector<std::string> lines = reportLines(report.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FAIL: Crafted fire pit places through normal build transaction");
    EXPECT_EQ(countOf(report.str(), "0.5.0 application checks="), 0);
}

TEST(CraftingSmokeCheck, DiagnosticsLineWritesEveryFieldInDefaultFormatting)
{
    AttachmentDiagnostics diagnostics;
    diagnostics.targetPart = 7;
    diagnostics.parentPart = 0;
    diagnostics.rotor = true;
    diagnostics.ray = Vec3{0.6, -0.8, 0.0};
    diagnostics.normal = Vec3{0.0, 1.0, -0.25};
    diagnostics.notice = "Too far to place.";
    // The flag prints as 1 or 0 and the numbers take the stream's default form, so 0.0 appears as
    // 0 and -0.25 keeps its two decimals. The notice comes last, and the line feed follows it even
    // when it is empty.
    EXPECT_EQ(attachmentDiagnosticsLine(diagnostics),
              "Attachment diagnostics: target=7 parent=0 rotor=1 ray=0.6,-0.8,0 normal=0,1,-0.25 "
              "message=Too far to place.\n");
    diagnostics.rotor = false;
    diagnostics.notice.clear();
    EXPECT_EQ(countOf(attachmentDiagnosticsLine(diagnostics), " rotor=0 "), 1);
    EXPECT_EQ(countOf(attachmentDiagnosticsLine(diagnostics), "message=\n"), 1);
}

TEST(CraftingSmokeCheck, ViewDirectionIsUnitOrZero)
{
    struct Case { const char* name; Vec3 from; Vec3 to; Vec3 direction; };
    // In the first row the difference is (3, 4, 0) with length 5, hence (0.6, 0.8, 0). In the last
    // row both points coincide; dividing by that length would give NaN, so the expected answer is
    // zero.
    const Case cases[] = {
        {"along x and y", {1.0, 1.0, 1.0}, {4.0, 5.0, 1.0}, {0.6, 0.8, 0.0}},
        {"straight down", {0.0, 3.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}},
        {"no length", {2.0, 2.0, 2.0}, {2.0, 2.0, 2.0}, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 d = viewDirection(c.from, c.to);
        EXPECT_NEAR(d.x, c.direction.x, 1e-12);
        EXPECT_NEAR(d.y, c.direction.y, 1e-12);
        EXPECT_NEAR(d.z, c.direction.z, 1e-12);
    }
}

}  // namespace
}  // namespace korvale
