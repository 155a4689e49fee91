/*
 * Checks the smoke section for picking up, storing, saving and deleting by reading the text report
 * it writes. Two tests call its small helpers directly, one for the line that describes a storage
 * selection and one for finding a journey's newest snapshot. The others take the App from
 * playingApp, let the section run into a string stream and look for exact PASS and FAIL lines.
 * Failures are provoked either by changing the App before the run or through the staged variant,
 * whose callback alters the App from inside the section.
 */
#include "selftest/smoke/interaction_section.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Used in two ways: the full run must not contain this text, and the stopped run must end with
// exactly this text, newline included.
const char* const stopLine =
    "Interaction fixture stopped: pickup or initial transfer failed; no inventory entry to inspect.\n";

TEST(InteractionSection, StorageSelectionLineUsesDefaultFormattingAndFlagsAsDigits)
{
    struct Case {
        const char* name;
        Vec3 extents;
        bool valid;
        int32_t chests;
        bool pending;
        const char* notice;
        const char* line;
    };
    // The numbers pin default stream formatting: 1.5 stays "1.5", 0.125 keeps its three decimals,
    // and 2 prints without a decimal point. The two flags print as 1 or 0 rather than as words,
    // and an empty notice still leaves "result=" with the newline straight after it.
    const Case cases[] = {
        {"placed", Vec3{1.5, 1.5, 1.5}, true, 1, false, "Storage placed.",
         "Storage selected dimensions=1.5,1.5,1.5; preview_valid=1; chests=1; first_corner_pending=0; "
         "result=Storage placed.\n"},
        {"first corner waiting", Vec3{0.125, 2, 0}, false, 0, true, "",
         "Storage selected dimensions=0.125,2,0; preview_valid=0; chests=0; first_corner_pending=1; result=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storageSelectionLine(c.extents, c.valid, c.chests, c.pending, c.notice), c.line);
    }
}

TEST(InteractionSection, NewestSnapshotIsResolvedOnlyForTheJourneyItself)
{
    // Both journeys hold this same save entry, so the path and label cannot tell them apart. A
    // lookup that matched on anything but the journey id would pick the wrong one.
    const SaveEntry save{"saves/a/manual_1.sav", "Manual - 1", "1", 0.0f, false};
    const PlaythroughEntry other{"world-other", "Other", {save, save}};
    const PlaythroughEntry own{"world-own", "Own", {save}};
    const PlaythroughEntry ownEmpty{"world-own", "Own", {}};
    struct Case {
        const char* name;
        std::vector<PlaythroughEntry> list;
        int32_t journey;
        int32_t snapshot;
    };
    // The expected numbers are indices into the list and into that journey's saves, with -1 for
    // both when nothing fits. In {own, other, own} the id matches at 0 and 2, and 2 is expected. A
    // journey that is listed but has no saves gives -1 for the journey index too, not just for the
    // snapshot.
    const Case cases[] = {
        {"listed after another", {other, own}, 1, 0},
        {"not listed: another journey's newest save is never chosen", {other}, -1, -1},
        {"listed without a save", {ownEmpty, other}, -1, -1},
        {"listed twice: the last entry wins", {own, other, own}, 2, 0},
        {"empty list", {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotSelection selection = newestSnapshotOf(c.list, "world-own");
        EXPECT_EQ(selection.journey, c.journey);
        EXPECT_EQ(selection.snapshot, c.snapshot);
        EXPECT_EQ(selection.resolved(), c.journey >= 0);
    }
}

TEST(InteractionSection, WholeSectionPassesOnItsOwnJourney)
{
    App& app = playingApp();
    std::ostringstream report;
    const bool passed = runInteractionSmokeCheck(app, report);
    const std::string text = report.str();
    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 0) << text;
    EXPECT_NE(text.find("PASS: Construction uses the actual ground ray hit\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Two-corner hardware creates 216 cells at 12 by 12 by 12 units\n"), std::string::npos);
    EXPECT_NE(text.find("Storage selected dimensions=1.5,1.5,1.5; preview_valid="), std::string::npos) << text;
    EXPECT_EQ(text.find(stopLine), std::string::npos);
    // The PASS lines and the summary's own count are checked separately, so a check that was
    // counted but not printed, or the reverse, would show up. Adding a check to the section means
    // changing both numbers.
    EXPECT_EQ(countOf(text, "PASS: "), 51);
    EXPECT_NE(text.find("Interaction checks=51; failures=0\n"), std::string::npos) << text;
}

TEST(InteractionSection, ASaveRootThatIsAFileFailsTheJourneyAndTheSave)
{
    App& app = playingApp();
    // The App is shared between tests, so its real save root is kept here and put back right after
    // the run, before the report is judged.
    const std::filesystem::path savedRoot = app.saveRoot;
    const std::filesystem::path fileRoot = savedRoot.parent_path() / "not-a-folder";
    // A regular file where the save folder should be means no directory or save can be created
    // beneath it. The temporary stream closes at the end of this statement, so the file exists
    // before the section starts.
    std::ofstream(fileRoot) << "x";
    app.saveRoot = fileRoot;
    // With no journey id left open, an earlier journey cannot stand in for the one the section
    // fails to create.
    app.journeyId.clear();
    std::ostringstream report;
    const bool passed = runInteractionSmokeCheck(app, report);
    app.saveRoot = savedRoot;
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: New journey starts with a bare chassis\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Version 0.5.1 application save succeeds\n"), std::string::npos) << text;
    EXPECT_FALSE(passed);
}

TEST(InteractionSection, AnEmptyPackAfterTheFirstTransferStopsTheSection)
{
    App& app = playingApp();
    std::ostringstream report;
    // The salvage already taken: nothing reaches the held slot, so nothing reaches the pack.
    const bool passed = runInteractionSmokeCheckStaged(app, report, [](App& staged) {
        // Sets bit 0 and leaves the other bits of the mask as they were.
        staged.world.collectedMask |= 1u;
    });
    const std::string text = report.str();
    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("FAIL: Salvage goes into an available held slot\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Held item can rotate into the pack\n"), std::string::npos) << text;
    // Guards the subtraction below: with a report shorter than the stop line the unsigned
    // difference would wrap round and substr would throw instead of giving a readable failure.
    ASSERT_GE(text.size(), std::string(stopLine).size());
    EXPECT_EQ(text.substr(text.size() - std::string(stopLine).size()), stopLine);
    // A stopped section writes no summary, so the stop line is the last thing in the report.
    EXPECT_EQ(text.find("Interaction checks="), std::string::npos);
}

TEST(InteractionSection, AJourneyTheListDoesNotHoldDeletesNoOtherJourneysSnapshot)
{
    App& app = playingApp();
    const SaveStore store{app.saveRoot};
    std::string failure;
    // The sentinel is a real, saved journey in the same save root. It gives a wrong deletion
    // something to hit; without it the test could pass merely because there was nothing else to
    // delete.
    const std::string sentinel = store.createWorld("Sentinel", failure);
    ASSERT_FALSE(sentinel.empty()) << failure;
    ASSERT_TRUE(store.save(sentinel, World{}, false, failure)) << failure;
    std::filesystem::path sentinelSave;
    for (const PlaythroughEntry& journey : store.listPlaythroughs()) {
        if (journey.id == sentinel && !journey.saves.empty()) {
            sentinelSave = journey.saves.front().path;
        }
    }
    // Without a path found in the list, the final existence check would say nothing about the
    // sentinel.
    ASSERT_FALSE(sentinelSave.empty());

    std::ostringstream report;
    // An identifier outside the save root: nothing is saved under it and it is never listed.
    const bool passed = runInteractionSmokeCheckStaged(app, report, [](App& staged) {
        staged.journeyId = "../not-listed";
    });
    const std::string text = report.str();
    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("FAIL: Opening then cancelling deletion preserves the snapshot\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: Confirmed deletion removes only the selected isolated test snapshot\n"),
              std::string::npos)
        << text;
    // The failed deletion check shows that the section noticed its journey was missing. This shows
    // that it did not fall back on another listed journey while doing so.
    EXPECT_TRUE(std::filesystem::exists(sentinelSave));
}

}  // namespace
}  // namespace korvale
