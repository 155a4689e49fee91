#include "sim/construction/carried_items.h"

#include <gtest/gtest.h>

#include "tests/support/lighting_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;

constexpr int32_t stone = 44;  // 16 to a stack, one cell
constexpr int32_t tube = 48;

TEST(GiveCarriedItem, TopsUpHeldStacksThenPacksThenTakesAnEmptySlot)
{
    World world;
    world.hotbar[5] = itemOf(stone, 10);
    ASSERT_TRUE(giveCarriedItem(world.pack, world.hotbar, itemOf(stone, 9)));
    EXPECT_EQ(world.hotbar[5].count, 16);
    ASSERT_EQ(world.pack.entries.size(), 1u);
    EXPECT_EQ(world.pack.entries[0].item.count, 3);

    World full;
    test::fillPackLeaving(full, 0, 0);
    full.hotbar[6] = ItemRecord{};
    ASSERT_TRUE(giveCarriedItem(full.pack, full.hotbar, itemOf(stone, 4)));
    EXPECT_EQ(full.hotbar[6], itemOf(stone, 4));
    EXPECT_FALSE(giveCarriedItem(full.pack, full.hotbar, itemOf(tube, 1)));

    World other;
    ItemRecord broken = itemOf(stone, 17);  // beyond its stack limit
    const World before = other;
    EXPECT_FALSE(giveCarriedItem(other.pack, other.hotbar, broken));
    EXPECT_TRUE(other == before);
}

TEST(TakeCarriedTube, SearchesThePackThenSlotsFourToSix)
{
    World world;
    ItemRecord held = itemOf(tube, 2);
    held.condition = 40.0f;
    world.hotbar[6] = held;
    ItemRecord out;
    EXPECT_FALSE(takeCarriedTube(world.pack, world.hotbar, 5, out));
    ASSERT_TRUE(takeCarriedTube(world.pack, world.hotbar, -1, out));
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.condition, 40.0f);
    EXPECT_EQ(world.hotbar[6].count, 1);
    ASSERT_TRUE(takeCarriedTube(world.pack, world.hotbar, 6, out));
    EXPECT_EQ(world.hotbar[6], ItemRecord{});
    EXPECT_FALSE(takeCarriedTube(world.pack, world.hotbar, -1, out));
    EXPECT_FALSE(takeCarriedTube(world.pack, world.hotbar, 7, out));
}

}  // namespace
}  // namespace korvale
