/*
 * Tests the item card run together with the two helpers it relies on: the height limit for a card
 * and the search for the camp's spare-parts chest. The helpers are tried alone first, then the run
 * is made on a fresh camp and on one whose chest has lost its build.
 */
#include "selftest/world/item_card_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(ItemCardFits, FifteenWrappedLinesFitAndSixteenDoNot)
{
    // Going from 15 to 16 lines adds 21 to the height, 381 to 402, and the limit lies between the
    // two.
    EXPECT_TRUE(itemCardFits(7));
    EXPECT_TRUE(itemCardFits(15));   // 381
    EXPECT_FALSE(itemCardFits(16));  // 402
}

TEST(SparePartsChest, NeedsTheEngineAndALiveBuild)
{
    World world;
    world.setUpNewWorld(true);
    const Storage* chest = sparePartsChest(world);
    ASSERT_NE(chest, nullptr);
    const int32_t chestId = chest->id;
    World orphaned = world;
    for (Storage& storage : orphaned.storages) {
        if (storage.id == chestId) {
            storage.assemblyId = 0;
        }
    }
    const Storage* other = sparePartsChest(orphaned);
    // Another storage may take the chest's place, so the test allows any result except the one
    // that lost its build.
    EXPECT_TRUE(other == nullptr || other->id != chestId);
}

TEST(ItemCardCheck, FreshCampPassesAndAMissingChestFailsFirst)
{
    {
        SCOPED_TRACE("fresh camp");
        App& app = playingApp(320, 200);
        std::ostringstream report;
        EXPECT_TRUE(runItemCardCheck(app, report));
        const std::string text = report.str();
        EXPECT_EQ(countOf(text, "PASS: "), 5) << text;
        EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
        EXPECT_NE(text.find("5 item application checks, failures=0\n"), std::string::npos) << text;
        EXPECT_EQ(app.selectedHotbarSlot, 6);
        EXPECT_EQ(app.world.timeOfDay, 10.0f);
    }
    {
        SCOPED_TRACE("chest's build removed");
        App& app = playingApp(320, 200);
        ItemCardCheckHooks hooks;
        hooks.staged = [](World& world) {
            const Storage* chest = sparePartsChest(world);
            ASSERT_NE(chest, nullptr);
            const int32_t build = chest->assemblyId;
            // Removes the build but leaves the chest's assemblyId as it was, so the id now points
            // at nothing. This differs from the earlier test, which sets the id to 0.
            std::erase_if(world.assemblies, [build](const Assembly& a) { return a.id == build; });
        };
        std::ostringstream report;
        EXPECT_FALSE(runItemCardCheck(app, report, hooks));
        const std::string text = report.str();
        EXPECT_EQ(text.find("FAIL: Camp spare-parts chest has a physical assembly\n"), 0u) << text;
        EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
        // Three checks instead of the usual five: without the chest's build the rest of the run is
        // cut short.
        EXPECT_NE(text.find("3 item application checks, failures=1\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvale
