/*
 * Runs the camp stock check on an App in play and judges it by its return value, the lines of its
 * text report, the images it writes and the App state it leaves behind. The first test takes the
 * camp as it stands and expects a clean report. The second damages the World through the staged
 * hook in three separate blocks, each with its own report stream and directory, so lines from one
 * block cannot count for another. Two of the damaged runs are expected to go on past the failure,
 * while the one with no reference bus frame ends before its summary.
 */
#include "selftest/vehicles/camp_stock_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The directory is a sibling of the save root, not inside it. create_directories accepts a
// directory that is already there and keeps its contents, so each caller passes a name of its own.
std::filesystem::path freshDirectory(const App& app, const std::string& name)
{
    const std::filesystem::path directory = app.saveRoot.parent_path() / name;
    std::filesystem::create_directories(directory);
    return directory;
}

TEST(CampStockCheck, FreshCampPassesAndStaysOpen)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path directory = freshDirectory(app, "camp-stock");
    std::ostringstream report;
    EXPECT_TRUE(runCampStockCheck(app, report, directory));
    const std::string text = report.str();
    // The search text includes the colon and space, so the summary line adds nothing to the count.
    // The 21 here and the one in the summary below belong together: a new check in the run changes
    // both.
    EXPECT_EQ(countOf(text, "PASS: "), 21) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("Fresh camp App checks=21; failures=0\n"), std::string::npos) << text;
    for (const char* name : {"0742-organized-experimental-camp.png", "0742-named-workshop-supply-bays.png",
                             "0742-fresh-camp-reference-bus.png", "0742-fresh-camp-spares.png",
                             "0742-fresh-camp-filler-spares.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }
    EXPECT_TRUE(app.worldOpen);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.hudHidden);
    EXPECT_EQ(app.world.heatSeverity, 0);
}

TEST(CampStockCheck, BrokenWorldsFailTheirOwnChecks)
{
    {
        SCOPED_TRACE("one storage label emptied");
        App& app = playingApp(320, 200);
        CampStockCheckHooks hooks;
        // ASSERT_FALSE returns from this void lambda only, not from the test. It keeps front()
        // from being called on an empty list.
        hooks.staged = [](World& world) {
            ASSERT_FALSE(world.storages.empty());
            world.storages.front().name.clear();
        };
        std::ostringstream report;
        EXPECT_FALSE(runCampStockCheck(app, report, freshDirectory(app, "camp-stock-label"), hooks));
        const std::string text = report.str();
        // One empty label may cost exactly one check. The run still reaches its summary with all
        // 21 checks judged, so damage to a label must not stop it.
        EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
        EXPECT_NE(text.find("FAIL: All factory storage including vehicle compartments has a persistent label\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Fresh camp App checks=21; failures=1\n"), std::string::npos) << text;
    }
    {
        // The bus checks still run on the first frame in list order.
        SCOPED_TRACE("a second reference bus frame");
        App& app = playingApp(320, 200);
        CampStockCheckHooks hooks;
        hooks.staged = [](World& world) {
            for (const Part& part : world.parts) {
                if (part.kind == kindValue(PartKind::ReferenceBusFrame)) {
                    // The part is copied by value first, because push_back can move the list's
                    // storage and leave the loop's reference and iterators dangling. The break
                    // below is needed for the same reason. The copy takes the next free id, and
                    // zeroing its build and parent detaches it from the original bus.
                    Part copy = part;
                    copy.id = world.nextPartId++;
                    copy.assemblyId = 0;
                    copy.parentPartId = 0;
                    world.parts.push_back(copy);
                    break;
                }
            }
        };
        std::ostringstream report;
        EXPECT_FALSE(runCampStockCheck(app, report, freshDirectory(app, "camp-stock-two-frames"), hooks));
        const std::string text = report.str();
        EXPECT_NE(text.find("FAIL: Fresh camp contains both buses, the Midget roadster and trailer\n"),
                  std::string::npos)
            << text;
        for (const char* sentence :
             {"New reference bus starts parked", "Factory fuel filler is connected to the tank fill opening"}) {
            EXPECT_NE(text.find(std::string("PASS: ") + sentence + "\n"), std::string::npos) << text;
        }
    }
    {
        SCOPED_TRACE("no reference bus frame");
        App& app = playingApp(320, 200);
        CampStockCheckHooks hooks;
        hooks.staged = [](World& world) {
            for (Part& part : world.parts) {
                if (part.kind == kindValue(PartKind::ReferenceBusFrame)) {
                    // Only the kind changes, so the part keeps its id, its place in the list and
                    // whatever refers to it, and just a search for the reference kind comes back
                    // empty.
                    part.kind = kindValue(PartKind::BusFrame);
                }
            }
        };
        std::ostringstream report;
        EXPECT_FALSE(runCampStockCheck(app, report, freshDirectory(app, "camp-stock-no-bus"), hooks));
        const std::string text = report.str();
        EXPECT_NE(text.find("FAIL: Reference bus exists for normal control inspection\n"), std::string::npos) << text;
        // With no bus to inspect the run ends early, so neither the summary nor any text with the
        // hyphenated prefix may appear.
        EXPECT_EQ(text.find("Fresh camp App checks="), std::string::npos) << text;
        EXPECT_EQ(text.find("Fresh-camp"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvale
