/*
 * Pins the facts kept for each item kind, and the lookup functions that read them, against
 * expectations written out by hand. A typical test builds the set or map of kinds that differ from
 * the common case, walks all kinds from 0 to itemKindCount, and checks the table row and its
 * function side by side. It then feeds the shared outOfRange values to the functions, which must
 * answer with a default instead of reading past the table. The last two tests check the pairing of
 * item kinds with construction parts and the item kind of each jeep slot.
 */
#include "world/item_kind.h"

#include <cstdint>
#include <limits>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "save/finish_checks.h"
#include "sim/characters/clothing.h"
#include "sim/characters/combat_state.h"
#include "sim/characters/vitals.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/jeep_components.h"

// Each per-kind column pinned row by row: the expected rows are written out here, so a
// wrong value in any row of the facts table (or a function that stops reading it) fails.

namespace korvale {
namespace {

// The values next to both ends of the valid range catch a bound that is off by one; the two
// extremes catch arithmetic that overflows before the check.
constexpr int32_t outOfRange[] = {-1, itemKindCount, itemKindCount + 1, std::numeric_limits<int32_t>::max(),
                                  std::numeric_limits<int32_t>::min()};

// Turns enumerators into the plain integers that the loops count through. A kind listed twice
// collapses into one element.
std::set<int32_t> values(std::initializer_list<ItemKind> kinds)
{
    std::set<int32_t> out;
    for (const ItemKind kind : kinds) {
        out.insert(kindValue(kind));
    }
    return out;
}

// Shared by the buildable and the food tests, so adding a food kind here changes what both expect.
const std::set<int32_t> foodAndWater =
    values({ItemKind::WaterBottle, ItemKind::CannedFood, ItemKind::Tomato, ItemKind::Jerky});

TEST(ItemKindFacts, ConditionColumn)
{
    // Lists the exceptions only: a kind that is not named here, a newly added one included, is
    // expected to carry wear.
    const std::set<int32_t> withoutWear = values({
        ItemKind::Empty, ItemKind::WeatheredPlank, ItemKind::DryWood, ItemKind::WoodenMbk, ItemKind::PlywoodPanel,
        ItemKind::DeadwoodLog, ItemKind::Stone, ItemKind::StoneFirePit, ItemKind::WaterBottle, ItemKind::CannedFood,
        ItemKind::Tomato, ItemKind::Jerky, ItemKind::BuckshotShells,
    });
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        const bool expected = withoutWear.count(kind) == 0;
        EXPECT_EQ(itemKindFacts(kind).hasCondition, expected) << kind;
        EXPECT_EQ(itemKindHasCondition(kind), expected) << kind;
    }
    // Unlike the yes-or-no lookups in the tests below, this one answers true for an unknown kind.
    for (const int32_t kind : outOfRange) {
        EXPECT_TRUE(itemKindHasCondition(kind)) << kind;
    }
}

TEST(ItemKindFacts, BuildableColumn)
{
    // Builds nothing: the empty slot, the chest hardware, dry wood, the radio, the twelve
    // garments, stone and shells; food and water build parts but are never buildable.
    std::set<int32_t> buildsNothing = values({
        ItemKind::Empty, ItemKind::SmallChestHardware, ItemKind::DryWood, ItemKind::CampRadio, ItemKind::Stone,
        ItemKind::BuckshotShells,
    });
    // Relies on the garments being consecutive in the enumeration. A kind inserted between the two
    // ends would silently be expected to build nothing.
    for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
        buildsNothing.insert(kind);
    }
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        const bool buildsPart = buildsNothing.count(kind) == 0;
        EXPECT_EQ(partKindForItem(kind) != noPartKind, buildsPart) << kind;
        // Having a part is necessary but not sufficient: canned food maps to a part kind, yet it
        // must not be reported as buildable.
        const bool expected = buildsPart && foodAndWater.count(kind) == 0;
        EXPECT_EQ(itemKindFacts(kind).buildable, expected) << kind;
        EXPECT_EQ(isBuildableItemKind(kind), expected) << kind;
    }
    for (const int32_t kind : outOfRange) {
        EXPECT_FALSE(isBuildableItemKind(kind)) << kind;
    }
}

TEST(ItemKindFacts, FoodAndDrinkColumns)
{
    // Water is left out on purpose of the check: it must count as food or water while its food
    // value stays 0.
    const std::map<int32_t, float> hungerPoints{
        {kindValue(ItemKind::CannedFood), 30.0f},
        {kindValue(ItemKind::Tomato), 12.0f},
        {kindValue(ItemKind::Jerky), 20.0f},
    };
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        const auto food = hungerPoints.find(kind);
        const float expected = food == hungerPoints.end() ? 0.0f : food->second;
        // Exact comparison works because these whole numbers have an exact float representation.
        EXPECT_EQ(itemKindFacts(kind).foodValue, expected) << kind;
        EXPECT_EQ(foodValue(kind), expected) << kind;
        EXPECT_EQ(itemKindFacts(kind).foodOrWater, foodAndWater.count(kind) == 1) << kind;
        EXPECT_EQ(isFoodOrWaterKind(kind), foodAndWater.count(kind) == 1) << kind;
    }
    for (const int32_t kind : outOfRange) {
        EXPECT_EQ(foodValue(kind), 0.0f) << kind;
        EXPECT_FALSE(isFoodOrWaterKind(kind)) << kind;
    }
}

TEST(ItemKindFacts, ClothingSlotColumn)
{
    // Each slot from 0 to 5 is shared by two garments. Slot 0 is a real slot, so the absence of
    // one needs the separate value noClothingSlot.
    const std::map<int32_t, uint32_t> garments{
        {kindValue(ItemKind::CanvasCap), 0},        {kindValue(ItemKind::WideBrimHat), 0},
        {kindValue(ItemKind::WorkShirt), 1},        {kindValue(ItemKind::FieldJacket), 1},
        {kindValue(ItemKind::CargoShorts), 2},      {kindValue(ItemKind::WorkTrousers), 2},
        {kindValue(ItemKind::Sandals), 3},          {kindValue(ItemKind::WorkBoots), 3},
        {kindValue(ItemKind::FingerlessGloves), 4}, {kindValue(ItemKind::WorkGloves), 4},
        {kindValue(ItemKind::Goggles), 5},          {kindValue(ItemKind::DesertScarf), 5},
    };
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        const auto garment = garments.find(kind);
        const uint32_t expected = garment == garments.end() ? noClothingSlot : garment->second;
        EXPECT_EQ(itemKindFacts(kind).clothingSlot, expected) << kind;
        EXPECT_EQ(clothingSlotForKind(kind), expected) << kind;
        EXPECT_EQ(isClothingKind(kind), garment != garments.end()) << kind;
    }
    for (const int32_t kind : outOfRange) {
        EXPECT_EQ(clothingSlotForKind(kind), noClothingSlot) << kind;
        EXPECT_FALSE(isClothingKind(kind)) << kind;
    }
}

TEST(ItemKindFacts, FinishColumn)
{
    // These ten kinds are named one by one; the two loops below add whole runs of neighbouring
    // kinds.
    std::set<int32_t> painted = values({
        ItemKind::CorrugatedMetalSheet, ItemKind::Hood, ItemKind::BusSkirtCompartment, ItemKind::BusCompartmentDoor,
        ItemKind::BusWheelArch, ItemKind::FlatMetalSheet, ItemKind::ReferenceBusFrame,
        ItemKind::RoadsterLeftFrontWing, ItemKind::RoadsterLeftRearQuarter, ItemKind::RoadsterLeftDoor,
    });
    // The bus body from its frame to the trailer tailgate, and the roadster's panels from
    // its floor to its dashboard.
    for (int32_t kind = kindValue(ItemKind::BusFrame); kind <= kindValue(ItemKind::TrailerTailgate); ++kind) {
        painted.insert(kind);
    }
    for (int32_t kind = kindValue(ItemKind::RoadsterFloor); kind <= kindValue(ItemKind::RoadsterDashboard);
         ++kind) {
        painted.insert(kind);
    }
    // Ten named kinds plus 18 from the runs. The total guards the loops, as a kind inserted into
    // either run would otherwise be expected to have a finish without anyone deciding so.
    EXPECT_EQ(painted.size(), 28u);
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        EXPECT_EQ(itemKindFacts(kind).hasFinish, painted.count(kind) == 1) << kind;
        EXPECT_EQ(itemKindHasFinish(kind), painted.count(kind) == 1) << kind;
    }
    for (const int32_t kind : outOfRange) {
        EXPECT_FALSE(itemKindHasFinish(kind)) << kind;
    }
}

TEST(ItemKindFacts, WeaponAndToolColumns)
{
    const std::set<int32_t> weapons = values({ItemKind::Machete, ItemKind::PumpShotgun});
    // Both weapons are listed again here, because a weapon must also be marked as a tool. That
    // mark is read through itemKindInfo, not through the facts table.
    const std::set<int32_t> tools = values({ItemKind::Wrench, ItemKind::Hammer, ItemKind::ScrapAxe, ItemKind::HandSaw,
                                            ItemKind::AssemblyTool, ItemKind::Machete, ItemKind::PumpShotgun});
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        EXPECT_EQ(itemKindFacts(kind).isWeapon, weapons.count(kind) == 1) << kind;
        EXPECT_EQ(isWeaponKind(kind), weapons.count(kind) == 1) << kind;
        EXPECT_EQ(itemKindInfo(kind).isTool, tools.count(kind) == 1) << kind;
        EXPECT_EQ(isToolOrWeaponKind(kind), tools.count(kind) == 1) << kind;
    }
    for (const int32_t kind : outOfRange) {
        EXPECT_FALSE(isWeaponKind(kind)) << kind;
        EXPECT_FALSE(isToolOrWeaponKind(kind)) << kind;
    }
}

TEST(ItemKindFacts, OutOfRangeKindsReadTheDefaultRow)
{
    // A default-made row is the reference, so most columns follow a changed default without an
    // edit here. The wear column is compared with a literal true and does not.
    const ItemKindFacts unknown{};
    for (const int32_t kind : outOfRange) {
        const ItemKindFacts& facts = itemKindFacts(kind);
        EXPECT_TRUE(facts.hasCondition) << kind;
        EXPECT_EQ(facts.buildable, unknown.buildable) << kind;
        EXPECT_EQ(facts.foodOrWater, unknown.foodOrWater) << kind;
        EXPECT_EQ(facts.foodValue, unknown.foodValue) << kind;
        EXPECT_EQ(facts.clothingSlot, unknown.clothingSlot) << kind;
        EXPECT_EQ(facts.hasFinish, unknown.hasFinish) << kind;
        EXPECT_EQ(facts.isWeapon, unknown.isWeapon) << kind;
    }
}

TEST(PartKindTable, EveryItemKindRoundTripsThroughItsPartKind)
{
    int32_t building = 0;
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        const int32_t part = partKindForItem(kind);
        if (part != noPartKind) {
            ++building;
            // The way back must lead to the same item. If two items shared one part, the reverse
            // lookup could name only one of them and the other would fail here.
            EXPECT_EQ(itemKindForPart(part), kind) << kind;
        }
    }
    // Ties the number of items that build something to the number of parts, so adding a part
    // without an item for it shows up.
    EXPECT_EQ(building, partKindCount);
    // Fixed pairs are needed as well, since a round trip would still succeed if both directions
    // were wrong in the same way.
    EXPECT_EQ(partKindForItem(kindValue(ItemKind::Wheel)), kindValue(PartKind::Wheel));
    EXPECT_EQ(partKindForItem(kindValue(ItemKind::RoadsterSoftTop)), kindValue(PartKind::RoadsterSoftTop));
    EXPECT_EQ(partKindForItem(itemKindCount), noPartKind);
    EXPECT_EQ(partKindForItem(-1), noPartKind);
}

TEST(JeepComponents, SlotItemKinds)
{
    // The position in this array is the slot number: wheels in 0 to 3, the engine in 4, the seats
    // in 5 and 6, and so on up to the radar screen in 10.
    const ItemKind slots[] = {
        ItemKind::Wheel,   ItemKind::Wheel,   ItemKind::Wheel,            ItemKind::Wheel,
        ItemKind::GasolineEngine1600,         ItemKind::DriverSeat,       ItemKind::PassengerSeat,
        ItemKind::Hood,    ItemKind::RollBar, ItemKind::SteeringAssembly, ItemKind::RadarScreen,
    };
    for (uint32_t slot = 0; slot < std::size(slots); ++slot) {
        EXPECT_EQ(jeepComponentItemKind(slot), kindValue(slots[slot])) << slot;
    }
    // Slot 11 is the first one past the end. It and the largest unsigned value must give the empty
    // kind, so a caller can ask about any number.
    EXPECT_EQ(jeepComponentItemKind(11), kindValue(ItemKind::Empty));
    EXPECT_EQ(jeepComponentItemKind(std::numeric_limits<uint32_t>::max()), kindValue(ItemKind::Empty));
}

}  // namespace
}  // namespace korvale
