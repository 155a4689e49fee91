/*
 * Checks how garments move between what the character wears, the pack, the held slots and a chest.
 * Putting one on takes it from its source and stores the garment it replaces, with its condition,
 * on the side it came from; taking one off needs a free place to put it. Refusals must name their
 * reason and leave the whole World equal to a copy taken before the call. The tests share the
 * wardrobe world, whose garments of one kind carry different conditions, so a condition shows
 * which piece was moved.
 */
#include "sim/characters/clothing.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/onfoot_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;

// Adds up the stack counts, since one kind may be spread over several entries.
int32_t countOfKind(const InventoryGrid& grid, int32_t kind)
{
    int32_t count = 0;
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == kind) {
            count += entry.item.count;
        }
    }
    return count;
}

// Returns null when the grid holds none. The pointer leads into the grid's entries, so it must not
// be used after the grid changes.
const ItemRecord* firstOfKind(const InventoryGrid& grid, int32_t kind)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == kind) {
            return &entry.item;
        }
    }
    return nullptr;
}

void eraseKind(InventoryGrid& grid, int32_t kind)
{
    std::erase_if(grid.entries, [kind](const InventoryEntry& entry) { return entry.item.kind == kind; });
}

// Setting the condition lets one equality check cover both the kind and the wear of a stored
// garment.
ItemRecord garment(int32_t kind, float condition)
{
    ItemRecord item = itemOf(kind);
    item.condition = condition;
    return item;
}

TEST(ClothingSlots, KindsSlotsAndNames)
{
    struct Case {
        int32_t kind;
        uint32_t slot;
    };
    // Slot 6 means no slot. Kinds 28 and 41 sit just outside the garments at either end, and -31
    // shows that the sign is not dropped.
    const Case cases[] = {{28, 6}, {29, 0}, {30, 0}, {31, 1}, {34, 2}, {35, 3}, {38, 4}, {39, 5}, {40, 5},
                          {41, 6}, {0, 6}, {-31, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(clothingSlotForKind(c.kind), c.slot);
        EXPECT_EQ(isClothingKind(c.kind), c.slot != 6);
    }
    EXPECT_STREQ(clothingSlotName(0), "Head");
    EXPECT_STREQ(clothingSlotName(3), "Feet");
    EXPECT_STREQ(clothingSlotName(5), "Accessory");
    EXPECT_STREQ(clothingSlotName(6), "Unknown");
    // The largest unsigned value is what a slot of -1 turns into when converted, so it too must
    // get a name and not index past the table.
    EXPECT_STREQ(clothingSlotName(0xFFFFFFFFu), "Unknown");
}

TEST(WearClothing, RefusalsChangeNothing)
{
    // The chest still holds a shirt of kind 31, so this world shows that wearing from the pack
    // does not reach into a chest.
    World notCarried = wardrobeWorld();
    eraseKind(notCarried.pack, 31);

    // Shorts replacing trousers free too few pack cells for them.
    World fullPack = wardrobeWorld();
    fillPackAndItemSlots(fullPack);
    World fullChest = wardrobeWorld();
    // The condition does the work: stacks of eight go in until addItems refuses one, which leaves
    // no room for the trousers.
    while (fullChest.storages.front().contents.addItems(itemOf(kindValue(ItemKind::Bearing), 8))) {
    }

    struct Case {
        const char* name;
        World world;
        int32_t storageId;  // 0 wears from the pack and held slots
        int32_t kind;
        const char* sentence;
    };
    // Where a garment is present but its replacement cannot be stored, nothing may have moved yet:
    // the new piece stays at its source and the old one stays on.
    const Case cases[] = {
        {"pack, not clothing", wardrobeWorld(), 0, 41, "That item is not clothing."},
        {"pack, kind 28", wardrobeWorld(), 0, 28, "That item is not clothing."},
        {"pack, not carried", wardrobeWorld(), 0, 36, "This garment is not in your inventory or held slots."},
        {"pack, only in the chest", notCarried, 0, 31, "This garment is not in your inventory or held slots."},
        {"pack, no room for the trousers", fullPack, 0, 33, "Make room to store the garment you are replacing."},
        {"chest, not clothing", wardrobeWorld(), 1, 75, "That item is not clothing."},
        {"chest, unknown storage", wardrobeWorld(), 9, 31, "The clothing chest is no longer available."},
        {"chest, not in it", wardrobeWorld(), 1, 29, "This garment is not in that chest."},
        {"chest, no room for the trousers", fullChest, 1, 33,
         "Make room in the chest for the garment you are replacing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so each runs on a copy, and a second copy serves as the state to
        // compare with.
        World world = c.world;
        const World before = world;
        // Starting from other text proves that the call sets the message itself, both here and
        // where success must clear it.
        std::string message = "stale";
        const bool worn = c.storageId == 0 ? world.wearClothingFromInventory(c.kind, message)
                                           : world.wearClothingFromChest(c.storageId, c.kind, message);
        EXPECT_FALSE(worn);
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(WearClothing, SwapsTheWornGarmentIntoThePack)
{
    World world = wardrobeWorld();
    std::string message = "stale";
    ASSERT_TRUE(world.wearClothingFromInventory(31, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.character.clothing[1], 31);
    // 80 is the condition of the pack's shirt; the chest's shirt has 60.
    EXPECT_EQ(world.character.clothingCondition[1], 80.0f);
    EXPECT_EQ(countOfKind(world.pack, 31), 0);
    const ItemRecord* jacket = firstOfKind(world.pack, 32);
    ASSERT_NE(jacket, nullptr);
    EXPECT_EQ(*jacket, garment(kindValue(ItemKind::FieldJacket), 40.0f));
    EXPECT_EQ(world.hotbar[4], garment(kindValue(ItemKind::CanvasCap), 70.0f));  // untouched

    // Wearing the kind already worn stores the old one, same kind, back.
    ASSERT_TRUE(world.wearClothingFromInventory(32, message));
    // Leaves one jacket at 90 in the pack while the worn one is at 40, so the two can be told
    // apart although their kind is the same.
    world.pack.entries.clear();
    ASSERT_TRUE(world.pack.addItems(garment(kindValue(ItemKind::FieldJacket), 90.0f)));
    ASSERT_TRUE(world.wearClothingFromInventory(32, message));
    EXPECT_EQ(world.character.clothing[1], 32);
    EXPECT_EQ(world.character.clothingCondition[1], 90.0f);
    // One entry, not two: the jacket at 90 has left the pack and the one at 40 has taken its
    // place.
    ASSERT_EQ(world.pack.entries.size(), 1u);
    EXPECT_EQ(world.pack.entries.front().item, garment(kindValue(ItemKind::FieldJacket), 40.0f));
}

TEST(WearClothing, HeldSlotsServeWhenThePackHasNone)
{
    // The cap comes from held slot 4 into an empty Head slot.
    World world = wardrobeWorld();
    std::string message;
    ASSERT_TRUE(world.wearClothingFromInventory(29, message));
    // The Head slot was empty, so nothing comes back and the held slot must end as a default item.
    EXPECT_EQ(world.hotbar[4], ItemRecord{});
    EXPECT_EQ(world.character.clothing[0], 29);
    EXPECT_EQ(world.character.clothingCondition[0], 70.0f);

    // A shirt in held slot 5 with a full pack: the jacket goes into the slot just emptied.
    world = wardrobeWorld();
    // The pack's own shirt has to go first, or it would be found before the one in the held slot.
    eraseKind(world.pack, 31);
    fillPackAndItemSlots(world);
    // Placed after the filling, so the shirt takes over an occupied slot and there is no free one
    // anywhere. The swap works only if the shirt leaves before a place for the jacket is sought.
    world.hotbar[5] = garment(kindValue(ItemKind::WorkShirt), 65.0f);
    const InventoryGrid pack = world.pack;
    ASSERT_TRUE(world.wearClothingFromInventory(31, message));
    EXPECT_EQ(world.character.clothingCondition[1], 65.0f);
    EXPECT_EQ(world.hotbar[5], garment(kindValue(ItemKind::FieldJacket), 40.0f));
    EXPECT_EQ(world.pack, pack);
}

TEST(WearClothing, FromAChest)
{
    World world = wardrobeWorld();
    std::string message = "stale";
    // Both pack and chest hold a shirt, so the condition of 60 checked below shows that the
    // chest's was taken.
    ASSERT_TRUE(world.wearClothingFromChest(1, 31, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.character.clothingCondition[1], 60.0f);
    const InventoryGrid& chest = world.storages.front().contents;
    EXPECT_EQ(countOfKind(chest, 31), 0);
    ASSERT_NE(firstOfKind(chest, 32), nullptr);
    EXPECT_EQ(*firstOfKind(chest, 32), garment(kindValue(ItemKind::FieldJacket), 40.0f));
    EXPECT_EQ(countOfKind(world.pack, 31), 1);  // the pack's shirt stays

    // Into an empty slot nothing goes back.
    world.character.clothing[2] = 0;
    world.character.clothingCondition[2] = 100.0f;
    ASSERT_TRUE(world.wearClothingFromChest(1, 33, message));
    EXPECT_EQ(world.character.clothing[2], 33);
    EXPECT_EQ(world.character.clothingCondition[2], 50.0f);
    EXPECT_EQ(countOfKind(world.storages.front().contents, 33), 0);
    // The trousers were cleared from the slot by hand, so none may turn up in the chest.
    EXPECT_EQ(countOfKind(world.storages.front().contents, 34), 0);
}

TEST(RemoveClothing, RefusalsAndRoom)
{
    World full = wardrobeWorld();
    fillPackAndItemSlots(full);
    struct Case {
        const char* name;
        World world;
        int32_t slot;
        const char* sentence;
    };
    // Slots run from 0 to 5, so 6 and -1 test both ends. An empty slot is refused with its own
    // sentence, and the last row has a garment to remove but nowhere to put it.
    const Case cases[] = {
        {"slot 6", wardrobeWorld(), 6, "Unknown clothing slot."},
        {"negative slot", wardrobeWorld(), -1, "Unknown clothing slot."},
        {"empty slot", wardrobeWorld(), 0, "That clothing slot is empty."},
        {"no room", full, 1, "Make room in your inventory or held slots first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = c.world;
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.removeClothing(c.slot, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    // Into the pack while it has room.
    World world = wardrobeWorld();
    std::string message = "stale";
    ASSERT_TRUE(world.removeClothing(2, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(*firstOfKind(world.pack, 34), garment(kindValue(ItemKind::WorkTrousers), 45.0f));

    // With the pack full but held slot 6 free, the jacket goes there.
    world = full;
    // Frees exactly one place in a world that refused the same removal above.
    world.hotbar[6] = ItemRecord{};
    ASSERT_TRUE(world.removeClothing(1, message));
    EXPECT_EQ(world.hotbar[6], garment(kindValue(ItemKind::FieldJacket), 40.0f));
    EXPECT_EQ(world.character.clothing[1], 0);
    // The condition must return to 100 with the kind, or the jacket's 40 would linger on an empty
    // slot.
    EXPECT_EQ(world.character.clothingCondition[1], 100.0f);
    EXPECT_EQ(world.pack, full.pack);
}

}  // namespace
}  // namespace korvale
