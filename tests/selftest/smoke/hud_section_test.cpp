/*
 * Tests the HUD section and the helpers it uses to imitate an old save. First come the text
 * helpers: one rewrites a current save in the old layout, the other inserts a vitals line. Next a
 * default World is saved, rewritten and loaded, and the result is altered piece by piece to see
 * which changes stop the additions from being recognised. Finally the whole section runs with a
 * journey, without one, and with an old save that cannot be removed.
 */
#include "selftest/smoke/hud_section.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "save/save_store.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/temp_dir.h"
#include "world/storage.h"
#include "world/world.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

const char* const captureNames[] = {
    "hud-1080p.png",          "hud-720p.png",          "hud-night-values.png",         "hud-dashboard-commands.png",
    "hud-build-commands.png", "hud-screenshot-notice.png", "options-screenshot-folder.png", "hud-hidden.png",
};

TEST(HudSection, OldSaveTextFollowsTheOldFormatLineByLine)
{
    struct Case {
        const char* name;
        std::string save;
        std::string legacy;
    };
    // Padding adds empty tokens, each after one more blank.
    const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
    // Lines are split at blanks and tabs and rejoined with single blanks. The leading word counts
    // as a token: held 1 to 8 is cut to six tokens and so ends at 5, while beacon 1 2 has three
    // and gains four empty ones, visible as four trailing blanks. The start line becomes END and
    // whatever follows it is dropped.
    const Case cases[] = {
        {"header revision and blanks collapsed", "KORVALE_SAVE   23\tx\n", "KORVALE_SAVE 6 x\n"},
        {"empty lines stay", "a  b\n\n  \nc\n", "a b\n\n\nc\n"},
        {"start ends the text", "a\nstart 1 2\nafter\n", "a\nEND\n"},
        {"held cut to 6", "held 1 2 3 4 5 6 7 8\n", "held 1 2 3 4 5\n"},
        {"beacon padded to 7", "beacon 1 2\n", "beacon 1 2" + blanks(4) + "\n"},
        {"part 19", "part 1\n", "part 1" + blanks(17) + "\n"},
        {"item 10 and drop 10", "item 1 2 3 4 5 6 7 8 9 10 11\ndrop 1\n",
         "item 1 2 3 4 5 6 7 8 9\ndrop 1" + blanks(8) + "\n"},
        {"assembly 10 and chest 13", "assembly 1\nchest 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n",
         "assembly 1" + blanks(8) + "\nchest 1 2 3 4 5 6 7 8 9 10 11 12\n"},
        {"only the first vitals and character lines go", "vitals 1 2 3\ncharacter a\nvitals 4\ncharacter b\n",
         "vitals 4\ncharacter b\n"},
        {"a line only starting with the word stays", "vitalsx 1\ncharacters 2\n", "vitalsx 1\ncharacters 2\n"},
        {"only the first version changes", "game 0.7.43\nname 0.7.43\n", "game 0.4.8\nname 0.7.43\n"},
        {"a last line without a line feed gets one", "END", "END\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(legacyHudSaveText(c.save), c.legacy);
    }
}

TEST(HudSection, InvalidVitalsGoBeforeTheFirstEndLineOrAtTheEnd)
{
    struct Case {
        const char* name;
        const char* legacy;
        const char* result;
    };
    // The vitals line goes in front of the first line that is exactly END, so ENDING is passed
    // over and a second END is left alone. Text without such a line, even empty text, gets it at
    // the end.
    const Case cases[] = {
        {"before the first END", "a\nEND\nb\nEND\n", "a\nvitals 150 20 37\nEND\nb\nEND\n"},
        {"a word holding END is no END line", "ENDING\nEND\n", "ENDING\nvitals 150 20 37\nEND\n"},
        {"no END: appended", "a\n", "a\nvitals 150 20 37\n"},
        {"empty text", "", "vitals 150 20 37\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withInvalidVitals(c.legacy), c.result);
    }
}

// A default World saved, turned into the old text and loaded back, as the section does.
World loadedOldSave(const test::TempDir& root)
{
    const SaveStore store{root.path};
    std::string failure;
    const std::string id = store.createWorld("Old", failure);
    // Checks here do not stop the function, since GoogleTest's ASSERT macros cannot be used where
    // a value is returned. A failed step still returns a World, and the caller's own assertion has
    // to end the test.
    EXPECT_TRUE(store.save(id, World{}, false, failure)) << failure;
    const std::filesystem::path newest = store.listPlaythroughs().front().saves.front().path;
    std::ifstream in(newest);
    std::ostringstream text;
    text << in.rdbuf();
    const std::filesystem::path old = newest.parent_path() / "manual_20000101_000000.sav";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. Keeping it open in a variable could leave the load below reading an incomplete file.
    std::ofstream(old) << legacyHudSaveText(text.str());
    World loaded;
    EXPECT_TRUE(store.load(old, loaded, failure)) << failure;
    return loaded;
}

TEST(HudSection, OldSaveAdditionsAreRecognisedAndADisplacedPanelOrDrainedTankIsNot)
{
    const test::TempDir root;
    const World loaded = loadedOldSave(root);
    ASSERT_TRUE(legacyAdditionsHold(loaded, World{}));

    // Gives the id of the first storage recognised as the camp crate, or 0 if there is none. Each
    // altered copy is passed through it again to see whether recognition still holds.
    const auto crate = [](const World& world) {
        for (const Storage& storage : world.storages) {
            if (isPortableCampCrate(world, storage)) {
                return storage.id;
            }
        }
        return 0;
    };
    const int32_t crateId = crate(loaded);
    // Must stop the test on failure, because the next line follows the pointer found for this id.
    ASSERT_NE(crateId, 0);
    const int32_t floorPanel = loaded.findStorage(crateId)->parentPartId;

    World moved = loaded;
    // The panel is reached by its id, three above that of the crate's parent part. A shift of only
    // 0.001 is enough to lose the crate, and the additions as a whole then fail too.
    moved.findPart(floorPanel + 3)->position.x += 0.001;
    EXPECT_EQ(crate(moved), 0);
    EXPECT_FALSE(legacyAdditionsHold(moved, World{}));

    World fewerSpares = loaded;
    // Recognition depends on the contents as well as the position: one entry fewer and the crate
    // is no longer found.
    fewerSpares.findStorage(crateId)->contents.entries.pop_back();
    EXPECT_EQ(crate(fewerSpares), 0);

    World drained = loaded;
    for (Part& part : drained.parts) {
        // Only tanks mounted on the jeep are changed, so the failure below comes from their fuel
        // alone; the crate and its panels are untouched in this copy.
        if (part.onJeep && part.kind == kindValue(PartKind::FuelTank)) {
            part.contents.gasoline = 59.0f;
        }
    }
    EXPECT_FALSE(legacyAdditionsHold(drained, World{}));
    EXPECT_FALSE(legacyAdditionsHold(loaded, loaded));  // 14 parts more than itself cannot hold
}

// The App on a journey of its own, as the smoke run leaves it before this section.
App& appOnJourney()
{
    App& app = playingApp();
    app.newWorldName = "HUD validation";
    app.newSeedText = "1977";
    // The name and seed must be set before this call, which starts the journey from them. Success
    // is not checked here, so callers assert that journeyId is not empty.
    app.startNewJourney();
    return app;
}

TEST(HudSection, WholeSectionOnAnOpenJourney)
{
    App& app = appOnJourney();
    ASSERT_FALSE(app.journeyId.empty()) << app.notice;
    const std::filesystem::path directory = app.saveRoot.parent_path();
    // Pictures from an earlier run would satisfy the existence checks below, so they are removed
    // first. std::filesystem::remove does not mind a file that is absent.
    for (const char* name : captureNames) {
        std::filesystem::remove(directory / name);
    }
    std::ostringstream report;
    const bool passed = runHudSmokeCheck(app, report);
    const std::string text = report.str();
    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 0) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 27) << text;
    EXPECT_NE(text.find("HUD save: "), std::string::npos);
    EXPECT_EQ(text.find("Legacy HUD fixture error: "), std::string::npos) << text;
    EXPECT_NE(text.find("HUD checks=27; failures=0\n"), std::string::npos) << text;
    for (const char* name : captureNames) {
        EXPECT_TRUE(std::filesystem::exists(directory / name)) << name;
    }
    // The section writes its old save into the journey's own directory and has to take it away
    // again, or the journey would keep an extra save.
    EXPECT_FALSE(std::filesystem::exists(app.saveRoot / app.journeyId / "manual_20000101_000000.sav"));
    EXPECT_EQ(app.world.hunger, 12.0f);  // the staged World stays
}

TEST(HudSection, WithoutAJourneyTheSaveChecksFailAndTheOldSaveIsSkipped)
{
    App& app = playingApp();
    app.journeyId.clear();
    std::ostringstream report;
    const bool passed = runHudSmokeCheck(app, report);
    const std::string text = report.str();
    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("FAIL: Independent HUD vital values save\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: HUD hunger, thirst and body state reload independently\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Legacy HUD fixture error: "), std::string::npos);
    EXPECT_EQ(text.find("0.4.8 save without vitals"), std::string::npos);
    // Two checks fewer than the full 27, because the old save part is skipped rather than failed.
    // The two failures are the save and the reload asserted above.
    EXPECT_NE(text.find("HUD checks=25; failures=2\n"), std::string::npos) << text;
}

TEST(HudSection, AnOldSaveThatCannotBeRemovedThrowsOutOfTheSection)
{
    App& app = appOnJourney();
    ASSERT_FALSE(app.journeyId.empty()) << app.notice;
    const std::filesystem::path blocker = app.saveRoot / app.journeyId / "manual_20000101_000000.sav";
    std::filesystem::create_directories(blocker);
    // The file inside matters: std::filesystem::remove would delete an empty directory without
    // complaint, but it raises an error for one that still holds something.
    std::ofstream(blocker / "kept.txt") << "x";
    std::ostringstream report;
    EXPECT_THROW(runHudSmokeCheck(app, report), std::filesystem::filesystem_error);
    // The file's survival shows that the section does not clear the directory recursively. The
    // exception leaves the section before its summary, so the report has no count of checks.
    EXPECT_TRUE(std::filesystem::exists(blocker / "kept.txt"));
    EXPECT_EQ(report.str().find("HUD checks="), std::string::npos);
    std::filesystem::remove_all(blocker);
}

}  // namespace
}  // namespace korvale
