/*
 * Checks how items enter and leave what a player carries, meaning the pack grid and the held
 * hotbar slots. Two intakes are covered and their orders differ: giveCarriedItem tops up held
 * stacks, then uses the pack, then an empty slot, whereas giveItemToActingPlayer fills empty held
 * slots before the pack. Both are held to all or nothing, so a refused item must leave the world
 * equal to its earlier copy. The last test takes fluorescent tubes out again, one per call.
 */
#include "sim/construction/carried_items.h"

#include <gtest/gtest.h>

#include "tests/support/lighting_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;

// The kinds below: Stone 16 to a stack, one cell; Wrench a tool, one to a stack; Machete a weapon:
// any held slot.

TEST(GiveCarriedItem, TopsUpHeldStacksThenPacksThenTakesAnEmptySlot)
{
    World world;
    // Slot 5 has room for 6 more stones, so of the 9 given 6 go there and the other 3 start a pack
    // entry.
    world.hotbar[5] = itemOf(kindValue(ItemKind::Stone), 10);
    ASSERT_TRUE(giveCarriedItem(world.pack, world.hotbar, itemOf(kindValue(ItemKind::Stone), 9)));
    EXPECT_EQ(world.hotbar[5].count, 16);
    ASSERT_EQ(world.pack.entries.size(), 1u);
    EXPECT_EQ(world.pack.entries[0].item.count, 3);

    World full;
    test::fillPackLeaving(full, 0, 0);
    // With the pack filled, clearing slot 6 leaves it as the one place the stones can go. Once
    // they hold it, the tube on the last line of this block has nowhere left and is refused.
    full.hotbar[6] = ItemRecord{};
    ASSERT_TRUE(giveCarriedItem(full.pack, full.hotbar, itemOf(kindValue(ItemKind::Stone), 4)));
    EXPECT_EQ(full.hotbar[6], itemOf(kindValue(ItemKind::Stone), 4));
    EXPECT_FALSE(giveCarriedItem(full.pack, full.hotbar, itemOf(kindValue(ItemKind::FluorescentTube), 1)));

    World other;
    ItemRecord broken = itemOf(kindValue(ItemKind::Stone), 17);  // beyond its stack limit
    const World before = other;
    // A record above its stack limit is refused outright, not split into 16 and 1, even though
    // this world has plenty of room.
    EXPECT_FALSE(giveCarriedItem(other.pack, other.hotbar, broken));
    EXPECT_TRUE(other == before);
}

// The intake every recovery and pickup shares: equal held stacks first, then empty
// held slots that may hold the kind, then the pack, all or nothing.
TEST(GiveItemToActingPlayer, StacksOverHeldSlotsThenPacksOrChangesNothing)
{
    struct Case {
        const char* name;
        void (*prepare)(World&);
        ItemRecord item;
        bool stored;
        void (*check)(const World&);
    };
    const Case cases[] = {
        {"tops up an equal stack before an empty slot",
         [](World& w) { w.hotbar[6] = itemOf(kindValue(ItemKind::Stone), 10); }, itemOf(kindValue(ItemKind::Stone), 20),
         true,
         [](const World& w) {
             EXPECT_EQ(w.hotbar[6], itemOf(kindValue(ItemKind::Stone), 16));
             EXPECT_EQ(w.hotbar[4], itemOf(kindValue(ItemKind::Stone), 14));
             EXPECT_TRUE(w.pack.entries.empty());
         }},
        {"spreads over the empty non-tool slots, the rest to the pack", [](World&) {},
         itemOf(kindValue(ItemKind::Stone), 60), true,
         [](const World& w) {
             for (std::size_t slot = 0; slot < 4; ++slot) {
                 EXPECT_EQ(w.hotbar[slot].count, 0) << slot;
             }
             for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
                 EXPECT_EQ(w.hotbar[slot], itemOf(kindValue(ItemKind::Stone), 16)) << slot;
             }
             ASSERT_EQ(w.pack.entries.size(), 1u);
             EXPECT_EQ(w.pack.entries[0].item, itemOf(kindValue(ItemKind::Stone), 12));
         }},
        {"a tool goes to the first empty slot of 0..3",
         [](World& w) { w.hotbar[0] = itemOf(kindValue(ItemKind::Wrench)); }, itemOf(kindValue(ItemKind::Wrench)), true,
         [](const World& w) {
             EXPECT_EQ(w.hotbar[1], itemOf(kindValue(ItemKind::Wrench)));
             EXPECT_EQ(w.hotbar[4].count, 0);
         }},
        {"a tool with 0..3 taken goes to the pack, never to 4..6",
         [](World& w) {
             for (std::size_t slot = 0; slot < 4; ++slot) {
                 w.hotbar[slot] = itemOf(kindValue(ItemKind::Wrench));
             }
         },
         itemOf(kindValue(ItemKind::Wrench)), true,
         [](const World& w) {
             EXPECT_EQ(w.hotbar[4].count, 0);
             ASSERT_EQ(w.pack.entries.size(), 1u);
             EXPECT_EQ(w.pack.entries[0].item.kind, kindValue(ItemKind::Wrench));
         }},
        {"the machete fits a held slot whatever its number",
         [](World& w) {
             // Wrenches block slots 0 to 3, so slot 4 is the first one free. A tool would be sent
             // to the pack here, but the weapon is allowed in.
             for (std::size_t slot = 0; slot < 4; ++slot) {
                 w.hotbar[slot] = itemOf(kindValue(ItemKind::Wrench));
             }
         },
         itemOf(kindValue(ItemKind::Machete)), true,
         [](const World& w) { EXPECT_EQ(w.hotbar[4], itemOf(kindValue(ItemKind::Machete))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyHandedWorld();
        c.prepare(world);
        EXPECT_EQ(giveItemToActingPlayer(world, c.item), c.stored);
        c.check(world);
    }

    // A pack that cannot take the rest: no held slot changes either.
    World full = emptyHandedWorld();
    // Slots 4 to 6 could take 6 + 16 + 16 = 38 of the 60 stones, so 22 depend on the pack. The
    // held slots must not be filled before the pack is known to accept that rest.
    full.hotbar[4] = itemOf(kindValue(ItemKind::Stone), 10);
    // The loop body is empty on purpose: addItems does the work in the condition and ends the loop
    // when it refuses another batch.
    while (full.pack.addItems(itemOf(kindValue(ItemKind::SmallChestHardware), 4))) {
    }
    const World before = full;
    EXPECT_FALSE(giveItemToActingPlayer(full, itemOf(kindValue(ItemKind::Stone), 60)));
    EXPECT_TRUE(full == before);
}

TEST(TakeCarriedTube, SearchesThePackThenSlotsFourToSix)
{
    World world;
    ItemRecord held = itemOf(kindValue(ItemKind::FluorescentTube), 2);
    // A condition other than the default shows that the tube handed out carries the condition of
    // the stack it came from.
    held.condition = 40.0f;
    world.hotbar[6] = held;
    ItemRecord out;
    // The third argument picks the source: a slot number takes from that slot alone, so 5 fails
    // although slot 6 holds tubes, while -1 searches.
    EXPECT_FALSE(takeCarriedTube(world.pack, world.hotbar, 5, out));
    ASSERT_TRUE(takeCarriedTube(world.pack, world.hotbar, -1, out));
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.condition, 40.0f);
    EXPECT_EQ(world.hotbar[6].count, 1);
    ASSERT_TRUE(takeCarriedTube(world.pack, world.hotbar, 6, out));
    // Taking the last tube must reset the whole record, not just its count, or leftover kind and
    // condition would make the slot differ from an empty one.
    EXPECT_EQ(world.hotbar[6], ItemRecord{});
    EXPECT_FALSE(takeCarriedTube(world.pack, world.hotbar, -1, out));
    // 7 lies past the last held slot and must be refused, not used as an index.
    EXPECT_FALSE(takeCarriedTube(world.pack, world.hotbar, 7, out));
}

}  // namespace
}  // namespace korvale
