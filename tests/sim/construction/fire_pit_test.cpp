/*
 * Covers counting carried items, crafting a stone fire pit from them and hanging the camp lamp.
 * Crafting spends 8 stones, held ones first, and then finds room for the pit, so the order decides
 * whether a full inventory can still craft. The lamp is added at most once per world, tracked by
 * campLampAdded and not by looking for the lamp among the parts. Refused calls are compared with a
 * copy of the world to show that no stones, ids or flags were used up.
 */
#include "sim/construction/fire_pit.h"

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;

ItemRecord firePitItem()
{
    ItemRecord pit = itemOf(kindValue(ItemKind::StoneFirePit), 1);
    // Whole records are compared below, so the condition has to match that of a freshly crafted
    // pit.
    pit.condition = 100.0f;
    return pit;
}

TEST(CountCarried, AddsHeldSlotsAndPackEntries)
{
    World world;
    world.hotbar[4] = itemOf(kindValue(ItemKind::Stone), 5);
    world.pack.addItems(itemOf(kindValue(ItemKind::Stone), 20));
    world.pack.addItems(itemOf(kindValue(ItemKind::FluorescentTube), 2));
    // 5 held and 20 packed stones give 25. The literal 48 in the next line is the item kind of the
    // fluorescent tubes, and 45 is a kind nobody carries here.
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::Stone)), 25);
    EXPECT_EQ(world.countCarried(48), 2);
    EXPECT_EQ(world.countCarried(45), 0);
}

TEST(CraftFirePit, TakesHeldStonesFirstThenThePack)
{
    World world;
    world.hotbar[4] = itemOf(kindValue(ItemKind::Stone), 5);
    world.pack.addItems(itemOf(kindValue(ItemKind::Stone), 10));
    std::string message = "stale";
    ASSERT_TRUE(world.craftFirePit(message));
    EXPECT_EQ(message, "");
    // Of 15 stones 8 are spent: the 5 in slot 4 and then 3 from the pack, which leaves 7 there.
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::Stone)), 7);
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::StoneFirePit)), 1);
    // The pack takes the pit before the emptied held slot does.
    EXPECT_EQ(world.hotbar[4], ItemRecord{});
    ASSERT_EQ(world.pack.entries.size(), 2u);
    EXPECT_EQ(world.pack.entries[0].item, itemOf(kindValue(ItemKind::Stone), 7));
    EXPECT_EQ(world.pack.entries[1].item, firePitItem());
}

TEST(CraftFirePit, PitTakesTheSlotItsStonesLeave)
{
    World world;
    fillPackAndItemSlots(world);
    // Exactly 8 stones, so paying for the pit empties slot 4 and makes the only room there is.
    // Looking for room before removing the stones would refuse this craft.
    world.hotbar[4] = itemOf(kindValue(ItemKind::Stone), 8);
    std::string message;
    ASSERT_TRUE(world.craftFirePit(message)) << message;
    EXPECT_EQ(world.hotbar[4], firePitItem());
    EXPECT_EQ(world.countCarried(kindValue(ItemKind::Stone)), 0);
}

TEST(CraftFirePit, RefusalsChangeNothing)
{
    struct Case { const char* name; void (*setup)(World&); const char* sentence; };
    const Case cases[] = {
        {"seven stones",
         [](World& w) {
             w.hotbar[5] = itemOf(kindValue(ItemKind::Stone), 3);
             w.pack.addItems(itemOf(kindValue(ItemKind::Stone), 4));
         },
         "A fire pit needs 8 stones."},
        {"driver, before anything else", [](World& w) { w.inDriverSeat = true; }, "Leave the driver seat to craft."},
        {"driver with stones",
         [](World& w) {
             w.inDriverSeat = true;
             w.pack.addItems(itemOf(kindValue(ItemKind::Stone), 8));
         },
         "Leave the driver seat to craft."},
        {"no room for the pit",
         [](World& w) {
             fillPackAndItemSlots(w);
             // One stone more than the cost: 9 - 8 leaves 1 in slot 4, so the slot never becomes
             // free. The 8 stones already counted out must be back in place after the refusal.
             w.hotbar[4] = itemOf(kindValue(ItemKind::Stone), 9);
         },
         "Make room for the crafted fire pit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.setup(world);
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.craftFirePit(message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(AddCampLamp, HangsOneLitLampOncePerWorld)
{
    World world;
    world.campPosition = {10.0, 2.0, -3.0};
    world.nextPartId = 40;
    world.addCampLamp();
    ASSERT_EQ(world.parts.size(), 1u);
    Part expected;
    expected.id = 40;
    expected.kind = kindValue(PartKind::HangingCampLamp);
    // The lamp hangs at a fixed offset from the camp, 2.715 up and 1.5 along z: 2.0 + 2.715 =
    // 4.715 and -3.0 + 1.5 = -1.5.
    expected.position = {10.0, 4.715, -1.5};
    expected.flags = 1;
    EXPECT_EQ(world.parts[0], expected);
    EXPECT_EQ(world.nextPartId, 41);
    EXPECT_TRUE(world.campLampAdded);
    // Confirms that the flag set on the part really makes it a light source.
    EXPECT_EQ(world.lightSourcesNear(1.0f, expected.position).size(), 1u);

    world.parts.clear();  // taken away
    // campLampAdded is still set, so a lamp the player removed does not come back and no part id
    // is spent.
    world.addCampLamp();
    EXPECT_TRUE(world.parts.empty());
    EXPECT_EQ(world.nextPartId, 41);
}

TEST(AddCampLamp, NotHungWithoutCampOrRoom)
{
    struct Case { const char* name; void (*setup)(World&); };
    const Case cases[] = {
        {"no camp", [](World& w) { w.campEnabled = false; }},
        {"2048 parts",
         [](World& w) {
             for (int32_t i = 0; i < 2048; ++i) {
                 // Ids come from the counter so that the parts stay distinct and nextPartId
                 // remains ahead of them.
                 w.parts.push_back(test::partOf(w.nextPartId++, kindValue(PartKind::WeatheredPlank), 0, Vec3{}));
             }
         }},
        {"id counter spent", [](World& w) { w.nextPartId = 1'000'000'000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.setup(world);
        const World before = world;
        world.addCampLamp();
        EXPECT_TRUE(world == before);
        // A refusal must leave the flag clear, otherwise the lamp would count as added and could
        // never be hung later.
        EXPECT_FALSE(world.campLampAdded);
    }
    // Room made later: the lamp can still be hung.
    World world;
    world.parts.resize(2048);
    world.addCampLamp();
    EXPECT_FALSE(world.campLampAdded);
    // With 2047 parts left, the lamp becomes the 2048th, which is still within the limit.
    world.parts.pop_back();
    world.addCampLamp();
    EXPECT_TRUE(world.campLampAdded);
    EXPECT_EQ(world.parts.back().kind, kindValue(PartKind::HangingCampLamp));
}

}  // namespace
}  // namespace korvale
