/*
 * Tests the highbay save, the search for its switch, the count of its troffers and tubes, and the
 * whole test bay check that uses them. The committed text is first tied to what the writer
 * produces now, so the later tests can build the same World in memory or load it from disk. Small
 * tables then change one thing in a fresh World and compare the result. The check itself is judged
 * by its exact report, its pictures and the bytes of the save it was given.
 */
#include "selftest/world/test_bay_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;


// The test bay's save as committed beside the tests.
std::filesystem::path highbaySave()
{
    return std::filesystem::path(test::sourceDir()) / "tests/selftest/data/highbay-save.txt";
}

std::string committedSave()
{
    // Binary mode keeps line endings as stored; the comparisons with this text are byte for byte.
    std::ifstream file(highbaySave(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Part* nthTroffer(World& world, int n)
{
    for (Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::FluorescentTroffer) && n-- == 0) {
            return &part;
        }
    }
    return nullptr;
}

// The committed save is what the production writer makes of the highbay World, loads
// through the reader, and holds the highbay the check looks for.
TEST(HighbaySave, CommittedTextIsTheProductionWritersHighbay)
{
    std::string message;
    const World built = highbaySaveWorld();
    const std::string text = serializeWorld(built, message);
    ASSERT_FALSE(text.empty()) << message;
    // Any change to the save format or to highbaySaveWorld breaks this equality until the
    // committed file is regenerated.
    EXPECT_EQ(committedSave(), text) << "regenerate with korvale_highbay_save";

    World loaded;
    ASSERT_TRUE(deserializeWorld(committedSave(), loaded, message)) << message;
    const HighbaySwitch bay = findHighbaySwitch(loaded);
    ASSERT_GT(bay.partId, 0);
    EXPECT_TRUE(highbayIntact(tallyTroffers(loaded, bay.buildId, true)));
    // The same troffers tallied against the off state must disagree, which shows that the wanted
    // state is really compared.
    EXPECT_FALSE(tallyTroffers(loaded, bay.buildId, false).agreed);
}

TEST(HighbaySwitchSearch, NeedsExactlySixTroffersInTheSwitchBuild)
{
    struct Case { const char* name; std::function<void(World&)> change; bool found; };
    const Case cases[] = {
        {"as built", [](World&) {}, true},
        {"five troffers", [](World& w) { nthTroffer(w, 0)->kind = kindValue(PartKind::WoodenMbk); }, false},
        {"seven troffers",
         [](World& w) {
             // A copy, not a reference, because push_back may move the parts and leave the pointer
             // dangling. The copy keeps its assemblyId and so counts as a seventh troffer in the
             // switch's build; only the id has to be new.
             Part extra = *nthTroffer(w, 0);
             extra.id = w.nextPartId++;
             w.parts.push_back(extra);
         },
         false},
        {"a troffer in another build", [](World& w) { nthTroffer(w, 5)->assemblyId = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = highbaySaveWorld();
        c.change(world);
        const HighbaySwitch bay = findHighbaySwitch(world);
        // A failed search is told by ids that are not both above zero.
        EXPECT_EQ(bay.partId > 0 && bay.buildId > 0, c.found);
    }
}

TEST(TrofferTally, CountsOnlyTubesAtExactlyOneHundredAndStopsAtTheFirstWrongState)
{
    struct Case { const char* name; std::function<void(World&)> change; bool intact; int troffers; int tubes; };
    // Six troffers with four tubes each give 24. One tube at 99.5 or an empty slot at -1 takes
    // away just that tube, leaving 23 while the six troffers still count. A troffer in the wrong
    // state ends the tally instead: with the third one off, two troffers and 2 x 4 = 8 tubes have
    // been counted, although three more after it are lit.
    const Case cases[] = {
        {"as built", [](World&) {}, true, 6, 24},
        {"one tube at 99.5", [](World& w) { nthTroffer(w, 3)->tubeCondition[2] = 99.5f; }, false, 6, 23},
        {"an empty tube slot", [](World& w) { nthTroffer(w, 0)->tubeCondition[0] = -1.0f; }, false, 6, 23},
        {"the third troffer off", [](World& w) { nthTroffer(w, 2)->flags = 0; }, false, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = highbaySaveWorld();
        c.change(world);
        const HighbaySwitch bay = findHighbaySwitch(world);
        const TrofferTally tally = tallyTroffers(world, bay.buildId, true);
        EXPECT_EQ(highbayIntact(tally), c.intact);
        EXPECT_EQ(tally.troffers, c.troffers);
        EXPECT_EQ(tally.fullTubes, c.tubes);
    }
}

// Runs stopped before any frame: no save given, and a highbay broken on purpose.
TEST(TestBayCheck, StopsWithItsStopLine)
{
    const std::filesystem::path committed = highbaySave();
    // A save the decoder refuses: its own sentence follows the FAIL line.
    const test::TempDir folder;
    const std::filesystem::path damaged = folder.path / "damaged.kvs";
    // The header alone is enough for the refusal; nothing follows it in the file.
    test::plant(damaged, "KORVALE_SAVE 999\n");
    // An empty save path stands for no save given, and an empty broken function leaves the loaded
    // World as it is. The expected text is the whole report, so an added, missing or reordered
    // line fails the case.
    struct Case {
        const char* name;
        std::filesystem::path save;
        std::function<void(World&)> broken;
        std::string expected;
    };
    // The stop line adds a failure without being a check. With five troffers the load passes and
    // the search fails, which makes checks=2, and the stop line raises the failures from one to 2.
    // The cases also fix the order: load, search, grounded, then tubes.
    const Case cases[] = {
        {"no save given", {}, {},
         "FAIL: Staged highbay save loads through the production reader\n"
         "FAIL: Highbay diagnostic stopped: Staged highbay save loads through the production reader\n"
         "Test Bay App checks=1; failures=2\n"},
        {"a save that does not decode", damaged, {},
         "FAIL: Staged highbay save loads through the production reader\n"
         "Fixture world decode error: Unsupported or damaged save header. Original save was preserved.\n"
         "FAIL: Highbay diagnostic stopped: Staged highbay save loads through the production reader\n"
         "Test Bay App checks=1; failures=2\n"},
        {"five troffers", committed, [](World& w) { nthTroffer(w, 4)->assemblyId = 0; },
         "PASS: Staged highbay save loads through the production reader\n"
         "FAIL: One reachable switch shares a build with exactly six troffers\n"
         "FAIL: Highbay diagnostic stopped: One reachable switch shares a build with exactly six troffers\n"
         "Test Bay App checks=2; failures=2\n"},
        {"one tube at 99.5", committed, [](World& w) { nthTroffer(w, 1)->tubeCondition[3] = 99.5f; },
         "PASS: Staged highbay save loads through the production reader\n"
         "PASS: One reachable switch shares a build with exactly six troffers\n"
         "PASS: Highbay is a grounded static construction\n"
         "FAIL: All six fixtures begin on with twenty-four healthy fitted tubes\n"
         "FAIL: Highbay diagnostic stopped: All six fixtures begin on with twenty-four healthy fitted tubes\n"
         "Test Bay App checks=4; failures=2\n"},
        {"a falling highbay", committed, [](World& w) { w.assemblies.front().falling = true; },
         "PASS: Staged highbay save loads through the production reader\n"
         "PASS: One reachable switch shares a build with exactly six troffers\n"
         "FAIL: Highbay is a grounded static construction\n"
         "FAIL: Highbay diagnostic stopped: Highbay is a grounded static construction\n"
         "Test Bay App checks=3; failures=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = playingApp();
        std::ostringstream report;
        EXPECT_FALSE(runTestBayCheck(app, report, c.save, TestBayCheckHooks{c.broken}));
        EXPECT_EQ(report.str(), c.expected);
    }
}

// The whole run on the committed save: both switchings, three pictures, six lights at
// full output and the supplied file untouched.
TEST(TestBayCheck, PassesOnTheCommittedHighbayAndLeavesItUntouched)
{
    App& app = playingApp();
    const std::filesystem::path folder = app.saveRoot.parent_path();
    const std::filesystem::path save = folder / "highbay-save.txt";
    // The run gets a copy, so the committed file cannot be altered by it. Overwriting is allowed
    // because a copy left by an earlier run would otherwise make copy_file throw.
    std::filesystem::copy_file(highbaySave(), save, std::filesystem::copy_options::overwrite_existing);
    std::ostringstream report;
    const bool passed = runTestBayCheck(app, report, save);
    EXPECT_TRUE(passed) << report.str();
    EXPECT_EQ(countOf(report.str(), "PASS: "), 15) << report.str();
    EXPECT_NE(report.str().find("Test Bay App checks=15; failures=0\n"), std::string::npos);
    // The pictures are expected in the folder that holds the save.
    for (const char* name : {"0742-test-bay-night-off.png", "0742-test-bay-night-on.png", "0742-test-bay-switch.png"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    // Read back only after the run, and compared by content, so a rewrite with identical bytes
    // would pass.
    std::ifstream copied(save, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>()), committedSave());
}

}  // namespace
}  // namespace korvale
