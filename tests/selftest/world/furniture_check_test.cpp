/*
 * Tests the count of camp furniture and the application run built around it. The count is tried on
 * three variants of a new camp, and then the run is made on an App with a world open. Its text
 * report, the two pictures it exports and the world it leaves behind are all inspected. A second
 * run stages one crate too many through a hook, which shows that the stock check can really fail.
 */
#include "selftest/world/furniture_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The fresh camp also holds the vehicle service crate, a part of the crate's kind; only
// the four furniture pieces count.
TEST(CampFurnitureCount, CountsTheFourPiecesButNotTheServiceCrate)
{
    World camp;
    camp.setUpNewWorld(true);
    // The kind range from cot to crate finds five parts here while the count below must give four,
    // so a count by kind alone would be one too high. If the new camp's stock changes, this stops
    // the test before the cases mislead.
    ASSERT_EQ(std::count_if(camp.parts.begin(), camp.parts.end(),
                            [](const Part& part) {
                                return part.kind >= kindValue(PartKind::CampCot) &&
                                       part.kind <= kindValue(PartKind::StorageCrate);
                            }),
              5);

    // Takes the world by value and returns the changed copy, so camp itself stays fresh for the
    // other cases.
    const auto withExtraCrate = [](World world) {
        AppendedPart crate;
        crate.kind = kindValue(PartKind::StorageCrate);
        crate.position = world.campPosition + Vec3{3.0, 0.5, 3.0};
        appendPart(world, crate);
        return world;
    };
    const auto withoutCot = [](World world) {
        std::erase_if(world.parts, [](const Part& part) { return part.kind == kindValue(PartKind::CampCot); });
        return world;
    };
    struct Case { const char* name; World world; int32_t count; };
    const Case cases[] = {
        {"fresh camp", camp, 4},
        {"a fifth piece", withExtraCrate(camp), 5},
        {"the cot gone", withoutCot(camp), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(campFurnitureCount(c.world), c.count);
    }
}

TEST(FurnitureCheck, CampFurnitureAndAShelfMadeStorageOnDemand)
{
    App& app = playingApp(640, 400);
    std::ostringstream report;
    EXPECT_TRUE(runFurnitureCheck(app, report));
    const std::string text = report.str();
    // Six passes and no FAIL match the summary's six checks. Two of the six are the screenshot
    // exports counted below.
    EXPECT_EQ(countOf(text, "PASS: "), 6) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "PASS: Furniture screenshot exports\n"), 2) << text;
    EXPECT_NE(text.find("\n6 furniture application checks, failures=0\n"), std::string::npos) << text;
    const std::filesystem::path directory = app.saveRoot.parent_path();
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "0732-usable-camp-furniture.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / "0732-recovered-shelving.png"));
    // The App keeps the new world; the shelf is its last part and owns the storage the
    // check's query made.
    const Part& shelf = app.world.parts.back();
    EXPECT_EQ(shelf.kind, 66);
    EXPECT_NE(app.world.findStorageOfPart(shelf.id), nullptr);
    EXPECT_TRUE(app.worldOpen);
    EXPECT_FALSE(app.hudHidden);
}

TEST(FurnitureCheck, AFifthPieceOfCampFurnitureFailsTheStockCheck)
{
    App& app = playingApp(640, 400);
    FurnitureCheckHooks hooks;
    hooks.staged = [](World& world) {
        AppendedPart crate;
        crate.kind = kindValue(PartKind::StorageCrate);
        crate.position = world.campPosition + Vec3{3.0, 0.5, 3.0};
        appendPart(world, crate);
    };
    std::ostringstream report;
    EXPECT_FALSE(runFurnitureCheck(app, report, hooks));
    const std::string text = report.str();
    // Position 0 means the failure is the very first line of the report, so the hook's crate was
    // already in the world when the first check ran. The summary still counts six checks: a failed
    // stock check doesn't end the run.
    EXPECT_EQ(text.find("FAIL: Camp furniture is real construction stock\n"), 0u) << text;
    EXPECT_NE(text.find("\n6 furniture application checks, failures=1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
