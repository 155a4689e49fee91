/*
 * Tests the placement and inventory check: first its position tolerance, then a full run, then a
 * run in which a hook throws. The full run must write its picture beside the save root and reset a
 * few App fields, though not the World. The throwing run shows that the exception is reported as a
 * failed check, that later sections are skipped and that the closing summary and reset still
 * happen.
 */
#include "selftest/vehicles/placement_inventory_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(PositionsMatch, IsStrictlyBelowTwoMillimetres)
{
    struct Case {
        const char* name;
        Vec3 offset;
        bool expected;
    };
    const Case cases[] = {
        {"same point", Vec3{}, true},
        {"just inside on one axis", Vec3{0.0, 0.00199, 0.0}, true},
        {"exactly the tolerance", Vec3{0.002, 0.0, 0.0}, false},
        {"inside on each axis, outside together", Vec3{0.0015, 0.0015, 0.0}, false},
    };
    // Starting from zero keeps the 0.002 offset exact. Adding it to another base could round the
    // distance to either side of the limit.
    const Vec3 base{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike a test of each axis alone, the full distance counts: 1.5 mm on two axes makes
        // about 2.12 mm and is refused. Both argument orders must agree.
        EXPECT_EQ(positionsMatch(base, base + c.offset), c.expected);
        EXPECT_EQ(positionsMatch(base + c.offset, base), c.expected);
    }
}

TEST(PlacementInventoryCheck, PassesEverySectionAndWritesThePictureBesideTheSaves)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path picture = app.saveRoot.parent_path() / "inventory-078.png";
    // Removes a picture from an earlier run, which would otherwise satisfy the exists check below.
    std::filesystem::remove(picture);
    std::ostringstream report;
    EXPECT_TRUE(runPlacementInventoryCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 17) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("0.7.8 placement/inventory checks=17; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(picture));
    // The picture belongs in the parent folder and must not land among the saves.
    EXPECT_FALSE(std::filesystem::exists(app.saveRoot / "inventory-078.png"));
    // The last World stays; only the listed App state is reset.
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.buildMode);
    EXPECT_EQ(app.world.pack.entries.size(), 4u);
}

// An exception is one failed check carrying its message; the later sections are skipped
// and the end still runs.
TEST(PlacementInventoryCheck, AnExceptionBecomesAFailedCheckAndSkipsTheRest)
{
    App& app = playingApp(320, 200);
    PlacementInventoryCheckHooks hooks;
    // The hook throws once the deck is staged, after four checks have already passed.
    hooks.deckStaged = [](World&) { throw std::runtime_error("The deck could not be staged"); };
    std::ostringstream report;
    EXPECT_FALSE(runPlacementInventoryCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: The deck could not be staged\n"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 4) << text;
    // These three texts belong to later sections, so their absence shows that nothing after the
    // exception ran.
    EXPECT_EQ(text.find("Storage first click"), std::string::npos) << text;
    EXPECT_EQ(text.find("Q during placement"), std::string::npos) << text;
    EXPECT_EQ(text.find("inventory view exported"), std::string::npos) << text;
    // Here the exception counts as a check too: four passes and one failure make five.
    EXPECT_NE(text.find("0.7.8 placement/inventory checks=5; failures=1\n"), std::string::npos) << text;
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.buildMode);
}

}  // namespace
}  // namespace korvale
