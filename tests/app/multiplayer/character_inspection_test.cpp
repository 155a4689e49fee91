/*
 * Checks the text the dashboard shows for a player: the scrollable lines of the inventory (view 0)
 * and clothing (view 1), and the fixed status texts. Each test fills a DashboardPlayer by hand and
 * compares the strings made from it, so wording, spacing and rounding are all part of what is
 * fixed here.
 */
#include "app/multiplayer/character_inspection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/item_names.h"
#include "sim/characters/clothing.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

ItemRecord item(int32_t kind, int32_t count, float condition)
{
    ItemRecord record;
    record.kind = kind;
    record.count = count;
    record.condition = condition;
    return record;
}

void pack(DashboardPlayer& player, const ItemRecord& record)
{
    InventoryEntry entry;
    // Ids run from 1 and stay unique as long as entries are only added.
    entry.id = static_cast<int32_t>(player.inventory.entries.size()) + 1;
    entry.item = record;
    player.inventory.entries.push_back(entry);
}

TEST(CharacterInspection, InventoryListsHotbarSlotsInOrderThenThePack)
{
    DashboardPlayer player;
    // Slots are filled out of order on purpose; the lines must follow the index, shown plus one,
    // so hotbar[1] becomes "Hotbar 2" and comes first.
    player.hotbar[4] = item(kindValue(ItemKind::SmallChestHardware), 1, 50.4f);    // slot 5
    player.hotbar[1] = item(kindValue(ItemKind::CorrugatedMetalSheet), 4, 99.6f);  // slot 2
    player.hotbar[0] = item(kindValue(ItemKind::Hammer), 0, 100.0f);               // a kind with no count: not listed
    player.hotbar[6] = item(kindValue(ItemKind::Empty), 3, 100.0f);                // a count with no kind: not listed
    pack(player, item(kindValue(ItemKind::GasolineEngine1600), 2, 10.0f));
    pack(player, item(117, 1, 100.0f));
    pack(player, item(kindValue(ItemKind::Wrench), 9, 0.0f));
    const std::vector<std::string> lines = characterInspectionLines(player, 0);
    // Names are looked up by raw kind number, which also ties the enum values used above to 2, 3,
    // 7 and 4. Kind 117 has no name and reads "Unknown".
    const std::vector<std::string> expected = {
        "Hotbar 2: " + itemShortName(2) + " x4  (100%)",
        "Hotbar 5: " + itemShortName(3) + " x1  (50%)",
        itemShortName(7) + " x2  (10%)",
        "Unknown x1  (100%)",
        itemShortName(4) + " x9  (0%)",
    };
    EXPECT_EQ(lines, expected);
    // Five lines can scroll by one and four not at all, and an empty list must give 0 and not a
    // negative position.
    EXPECT_EQ(lastInspectionScroll(lines.size()), 1);
    EXPECT_EQ(lastInspectionScroll(4), 0);
    EXPECT_EQ(lastInspectionScroll(0), 0);
    EXPECT_TRUE(characterInspectionLines(DashboardPlayer{}, 0).empty());
}

TEST(CharacterInspection, ClothingHasSixLinesWithNoneForEmptySlots)
{
    DashboardPlayer player;
    player.character.clothing[1] = 40;
    player.character.clothingCondition[1] = 36.96f;
    // No condition is set for this slot, so the 100% expected below is the default.
    player.character.clothing[3] = 200;
    const std::vector<std::string> lines = characterInspectionLines(player, 1);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string(clothingSlotName(0)) + ": None");
    EXPECT_EQ(lines[1], std::string(clothingSlotName(1)) + ": " + itemShortName(40) + "  (37%)");
    EXPECT_EQ(lines[3], std::string(clothingSlotName(3)) + ": Unknown  (100%)");
    EXPECT_EQ(lines[5], std::string(clothingSlotName(5)) + ": None");
}

TEST(CharacterInspection, StatusLinesRoundInFixedNotation)
{
    DashboardPlayer player;
    player.characterId = 12;
    player.health = 99.6f;
    player.food = 50.4f;
    player.water = 0.0f;
    player.bodyTemperature = 36.96f;
    player.exposure = 12.5f;
    // -2.6 must give -3, where cutting off the fraction would give -2. The 300.5 here and the
    // exposure of 12.5 are exact halves, and the checks stop before them.
    player.position = Vec3{1.4f, -2.6f, 300.5f};
    const CharacterInspectionTexts texts = characterInspectionTexts(player);
    EXPECT_EQ(texts.vitals, "Health 100   Food 50   Water 0");
    // rfind with position 0 matches only at the start, so this tests the prefix.
    EXPECT_EQ(texts.body.rfind("Body 37.0 C   Exposure ", 0), 0u) << texts.body;
    EXPECT_EQ(texts.identity, "#12  Offline");
    player.banned = true;
    EXPECT_EQ(characterInspectionTexts(player).identity, "#12  Banned");
    // banned is still set, so this shows that being online takes precedence.
    player.online = true;
    EXPECT_EQ(characterInspectionTexts(player).identity, "#12  Online");
    EXPECT_EQ(texts.position.rfind("Position 1, -3, ", 0), 0u) << texts.position;
}

}  // namespace
}  // namespace korvale
