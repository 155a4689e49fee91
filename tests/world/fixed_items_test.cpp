/*
 * Checks the item list that legacyWorldItems builds from a seed, calling it afresh in every test,
 * so the tests share no state and can run in any order. Two seeds are compared first to separate
 * what the seed may change from what it must not. A table then pins kinds and positions by id, and
 * exact values pin heights and wear for one seed. Lookups use the id as the index into the list, a
 * rule the first test checks.
 */
#include "world/fixed_items.h"

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/resource_history.h"

namespace korvale {
namespace {

TEST(LegacyWorldItems, SeedOnlyMovesHeightsAndPaint)
{
    const std::vector<WorldItem> a = legacyWorldItems(1977);
    const std::vector<WorldItem> b = legacyWorldItems(424242);
    // The sizes are asserted, not merely expected, because the loop indexes both lists up to
    // a.size() and must not run past the end of either.
    ASSERT_EQ(a.size(), 39u);
    ASSERT_EQ(b.size(), 39u);
    bool someHeightDiffers = false;
    bool someFinishDiffers = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].id, i);
        EXPECT_EQ(b[i].id, i);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].partKind, b[i].partKind);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].z, b[i].z);
        EXPECT_EQ(a[i].count, 1);
        EXPECT_FALSE(a[i].fixedInPlace);
        EXPECT_EQ(a[i].condition, 100.0f);
        // One differing item is enough, so the flag gathers over the whole loop. Demanding a
        // difference per item would fail where ground is level for both seeds.
        someHeightDiffers = someHeightDiffers || a[i].y != b[i].y;
        someFinishDiffers = someFinishDiffers || !(a[i].finish == b[i].finish);
    }
    EXPECT_TRUE(someHeightDiffers);
    EXPECT_TRUE(someFinishDiffers);
    // A repeated call with the same seed must give an equal list, item by item.
    EXPECT_EQ(legacyWorldItems(1977), a);
}

TEST(LegacyWorldItems, KindsAndPlacesOfTheLayout)
{
    const std::vector<WorldItem> items = legacyWorldItems(1977);
    struct Case { std::size_t id; int32_t kind; int32_t partKind; float x; float z; };
    // Items that are not building parts still carry the plank's partKind, so kind has to be
    // checked as well. Within a landmark x grows by 1.2 per item: id 30 is j = 3, giving -117 + 3
    // * 1.2 = -113.4.
    const Case cases[] = {
        {0, kindValue(ItemKind::WeatheredPlank), kindValue(PartKind::WeatheredPlank), -5.8f, 4.3f},
        // A sheet at id mod 3 = 2
        {2, kindValue(ItemKind::CorrugatedMetalSheet), kindValue(PartKind::CorrugatedMetalSheet), 3.4f, 4.2f},
        {14, kindValue(ItemKind::CorrugatedMetalSheet), kindValue(PartKind::CorrugatedMetalSheet), 44.0f, -77.0f},
        {15, kindValue(ItemKind::WeatheredPlank), kindValue(PartKind::WeatheredPlank), 51.0f, -78.0f},
        {16, kindValue(ItemKind::Wheel), kindValue(PartKind::WeatheredPlank), -9.5f, 2.0f},  // the first wheel
        {20, kindValue(ItemKind::GasolineEngine1600), kindValue(PartKind::WeatheredPlank), 5.0f, 7.0f},
        {23, kindValue(ItemKind::Hood), kindValue(PartKind::WeatheredPlank), 11.0f, 7.0f},
        {25, kindValue(ItemKind::SteeringAssembly), kindValue(PartKind::WeatheredPlank), 5.0f, -8.0f},
        {26, kindValue(ItemKind::SmallChestHardware), kindValue(PartKind::WeatheredPlank), -4.0f, 6.0f},
        // The diner landmark, j = 0
        {27, kindValue(ItemKind::WeatheredPlank), kindValue(PartKind::WeatheredPlank), -117.0f, -83.5f},
        // The second at that landmark: x = (X - 2) + 1.2
        {28, kindValue(ItemKind::CorrugatedMetalSheet), kindValue(PartKind::CorrugatedMetalSheet), -115.8f, -83.5f},
        {29, kindValue(ItemKind::SmallChestHardware), kindValue(PartKind::WeatheredPlank), -114.6f, -83.5f},
        {30, kindValue(ItemKind::Hammer), kindValue(PartKind::WeatheredPlank), -113.4f, -83.5f},
        // The water tower landmark
        {31, kindValue(ItemKind::WeatheredPlank), kindValue(PartKind::WeatheredPlank), 148.0f, 101.5f},
        // The junkyard landmark, j = 3
        {38, kindValue(ItemKind::Hammer), kindValue(PartKind::WeatheredPlank), -143.4f, 136.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const WorldItem& item = items[c.id];
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.partKind, c.partKind);
        // x may be a sum such as -117 + 1.2, so a few units of float rounding are allowed, while z
        // must match exactly.
        EXPECT_FLOAT_EQ(static_cast<float>(item.x), c.x);
        EXPECT_EQ(static_cast<float>(item.z), c.z);
    }
}

TEST(LegacyWorldItems, SeedNineteenSeventySevenGoldenHeightsAndWear)
{
    const std::vector<WorldItem> items = legacyWorldItems(1977);
    // Both camps lie in the flattened start area.
    for (std::size_t id = 0; id <= 26; ++id) {
        // The float 0.08f widened to double is not the double 0.08, so comparing with a plain 0.08
        // would fail.
        EXPECT_EQ(items[id].y, static_cast<double>(0.08f)) << id;
    }
    // These four share one height although their x positions differ.
    for (std::size_t id = 27; id <= 30; ++id) {
        EXPECT_FLOAT_EQ(static_cast<float>(items[id].y), -0.20962922f) << id;
    }
    EXPECT_NE(items[2].finish.weatherSeed, 0u);
    EXPECT_NEAR(items[2].finish.wearA, 0.276697f, 1e-6);
    EXPECT_NEAR(items[2].finish.wearB, 0.496895f, 1e-6);
    // Only painted kinds weather: sheets and the hood; planks stay pristine.
    EXPECT_NE(items[23].finish.weatherSeed, 0u);
    // A default Finish stands for an item without wear.
    EXPECT_EQ(items[0].finish, Finish{});
    EXPECT_EQ(items[16].finish, Finish{});
}

TEST(LegacyWorldItems, ChestKitStaysAtItsHeightOnAnyTerrain)
{
    for (uint32_t seed : {1u, 1977u, 99999u}) {
        EXPECT_EQ(legacyWorldItems(seed)[26].y, static_cast<double>(0.08f)) << seed;
    }
}

}  // namespace
}  // namespace korvale
