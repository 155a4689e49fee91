/*
 * Builds item and part records by hand, turns them into inspection cards and compares the text.
 * The item tests pass a record to describeItemForInspection and check the title and lines of the
 * returned TextPanel. The part tests go through describePartForInspection and show that, for a
 * lamp, the result equals the card of the item made by itemFromPart. Expected texts are literal,
 * so a change of wording, rounding or line order in the cards shows up here.
 */
#include "app/screens/item_inspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/part_geometry.h"
#include "world/item.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using Lines = std::vector<std::string>;

// Sets kind and count and leaves the remaining fields at ItemRecord's defaults, so a test states
// just the fields its card depends on.
ItemRecord item(int32_t kind, int32_t count)
{
    ItemRecord record;
    record.kind = kind;
    record.count = count;
    return record;
}

FluidMixture mixture(float water, float gasoline, float diesel, float oil)
{
    FluidMixture m;
    m.water = water;
    m.gasoline = gasoline;
    m.diesel = diesel;
    m.oil = oil;
    // An all-zero mixture with this flag is expected to read "Empty", whereas a bottle whose
    // contents were not set is expected to show its full 0.50 L.
    m.stored = true;
    return m;
}

// Percentages lose their fraction: 72.5 gives "72%" and 37.4 gives "37%". The fill level is taken
// against the capacity, but the share of a fluid against what is inside: a bottle with 0.25 of
// 0.50 L is 50% full and its water is 100%.
TEST(ItemCard, LinesFollowTheItem)
{
    ItemRecord wrench = item(kindValue(ItemKind::Wrench), 1);
    wrench.condition = 72.5f;
    ItemRecord bottles = item(kindValue(ItemKind::WaterBottle), 3);
    bottles.contents = mixture(0.25f, 0.0f, 0.0f, 0.0f);
    ItemRecord fullCan = item(kindValue(ItemKind::JerryCan), 1);
    fullCan.contents = mixture(0.0f, 5.0f, 5.0f, 0.0f);
    fullCan.condition = 100.0f;
    ItemRecord emptyCan = item(kindValue(ItemKind::JerryCan), 1);
    emptyCan.contents = mixture(0.0f, 0.0f, 0.0f, 0.0f);
    ItemRecord battery = item(kindValue(ItemKind::Battery45Ah), 1);
    battery.charge = 37.4f;
    ItemRecord shotgun = item(kindValue(ItemKind::PumpShotgun), 1);
    shotgun.loadedShells = 4;
    ItemRecord measuredPlank = item(kindValue(ItemKind::WeatheredPlank), 2);
    measuredPlank.sizeX = 1.5f;
    measuredPlank.sizeY = 0.25f;
    measuredPlank.sizeZ = 0.0625f;

    // Size lines of kinds measured by their part's extents have their own test below.
    struct Case {
        const char* name;
        ItemRecord item;
        Lines lines;
        // When false, size lines are dropped from the card before comparing, so such a case says
        // nothing about the size.
        bool withSize = false;
    };
    const Case cases[] = {
        {"tool at 72.5 %", wrench, {"Condition: 72%"}},
        {"5 planks", item(kindValue(ItemKind::WeatheredPlank), 5), {"Quantity: 5", "Size: 2.00 x 0.38 x 0.12 m"}, true},
        {"measured planks", measuredPlank, {"Quantity: 2", "Size: 1.50 x 0.25 x 0.06 m"}, true},
        {"jerry can, gasoline and diesel",
         fullCan,
         {"Condition: 100%", "Contents: 10.00 / 20.00 L (50% full)", "Gasoline: 5.00 L (50%)", "Diesel: 5.00 L (50%)"}},
        {"empty jerry can", emptyCan, {"Condition: 100%", "Contents: 0.00 / 20.00 L (0% full)", "Empty"}},
        {"3 bottles",
         bottles,
         {"Quantity: 3", "Contents: 0.25 / 0.50 L (50% full)", "Contents shown per container", "Water: 0.25 L (100%)"}},
        {"factory-filled bottle",
         item(kindValue(ItemKind::WaterBottle), 1),
         {"Contents: 0.50 / 0.50 L (100% full)", "Water: 0.50 L (100%)"}},
        {"battery", battery, {"Condition: 100%", "Charge: 37%"}},
        {"shotgun", shotgun, {"Condition: 100%", "Loaded: 4 shells"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextPanel panel = describeItemForInspection(c.item);
        EXPECT_EQ(panel.title, itemDisplayName(c.item));
        EXPECT_FALSE(panel.title.empty());
        Lines lines = panel.lines;
        if (!c.withSize) {
            // rfind from position 0 can match at the very start alone, which makes it a prefix
            // test.
            std::erase_if(lines, [](const std::string& line) { return line.rfind("Size: ", 0) == 0; });
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// A count of zero, a negative count and the Empty kind with a positive count must each give the
// same blank panel, title included.
TEST(ItemCard, EmptyRecordsGiveAnEmptyPanel)
{
    EXPECT_EQ(describeItemForInspection(ItemRecord{}), TextPanel{});
    EXPECT_EQ(describeItemForInspection(item(kindValue(ItemKind::Wrench), 0)), TextPanel{});
    EXPECT_EQ(describeItemForInspection(item(kindValue(ItemKind::Wrench), -3)), TextPanel{});
    EXPECT_EQ(describeItemForInspection(item(kindValue(ItemKind::Empty), 2)), TextPanel{});
}

TEST(ItemCard, UnmeasuredBuildablesShowTheirPartsDefaultSizeLengthFirst)
{
    // Every buildable kind without default item measurements takes its part's extents,
    // the part's z (its length) first.
    int checked = 0;
    // Starts at 1 because kind 0 is the empty slot, which has no card.
    for (int32_t kind = 1; kind < itemKindCount; ++kind) {
        const ItemRecord plain = item(kind, 1);
        const ItemRecord measured = itemMeasurements(plain);
        // One nonzero axis is enough to count the kind as measured, and its size then does not
        // come from the part.
        if (!isBuildableItemKind(kind) || measured.sizeX != 0.0f || measured.sizeY != 0.0f ||
            measured.sizeZ != 0.0f) {
            continue;
        }
        const Vec3 size = partKindDefaultSize(partKindForItem(kind));
        char expected[96];
        // The order is z, x, y: a part with x 0.4, y 0.1 and z 2 must read "Size: 2.00 x 0.40 x
        // 0.10 m".
        std::snprintf(expected, sizeof expected, "Size: %.2f x %.2f x %.2f m", static_cast<float>(size.z),
                      static_cast<float>(size.x), static_cast<float>(size.y));
        const Lines lines = describeItemForInspection(plain).lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(expected)), lines.end()) << kind;
        ++checked;
    }
    // Without this the test would pass even if the filter above skipped the whole table.
    EXPECT_GT(checked, 10);
}

TEST(PartCard, TrofferListsItsTubesAndStockHasNoCard)
{
    Part troffer;
    troffer.id = 5;
    troffer.kind = kindValue(PartKind::FluorescentTroffer);
    // A negative condition stands for a socket without a tube and prints as "empty"; 45.4 prints
    // as 45%.
    troffer.tubeCondition = {100.0f, 80.0f, -1.0f, 45.4f};
    const TextPanel panel = describePartForInspection(troffer);
    EXPECT_FALSE(panel.title.empty());
    ASSERT_FALSE(panel.lines.empty());
    EXPECT_EQ(panel.lines.back(), "Tubes: 100% / 80% / empty / 45%");

    // Any other part: the card of its item, no tubes line.
    Part lamp = troffer;
    // The copy keeps the tube conditions, so a missing tubes line can come from the changed kind
    // alone.
    lamp.kind = kindValue(PartKind::HangingCampLamp);
    const TextPanel lampPanel = describePartForInspection(lamp);
    EXPECT_EQ(lampPanel, describeItemForInspection(itemFromPart(lamp)));
    for (const std::string& line : lampPanel.lines) {
        EXPECT_EQ(line.rfind("Tubes:", 0), std::string::npos);
    }

    // Kinds are raw numbers here, so renumbering them makes these two lists fail instead of
    // silently moving with the enum.
    for (const int32_t stock : {0, 1, 2, 14, 19, 20, 21, 44, 86}) {
        EXPECT_FALSE(hasPartInspectionCard(stock)) << stock;
    }
    for (const int32_t kind : {3, 7, 15, 45, 47, 80, 85, 116}) {
        EXPECT_TRUE(hasPartInspectionCard(kind)) << kind;
    }
}

}  // namespace
}  // namespace korvale
