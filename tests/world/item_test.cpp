/*
 * Checks the rules for inventory items: what the kind table holds, which records are valid, what
 * size, grid footprint, name and description a record yields, and when two records match. Most
 * tests are tables: makeItem builds a record, a row pairs it with the expected answer, and a loop
 * runs the function under test over the rows. A record whose three sizes are zero is an unmeasured
 * item, and many rows settle when defaults take over for it. The tests share constants and small
 * builders but no mutable state, except that the locale test changes process-wide settings and
 * restores them.
 */
#include "world/item.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <stdexcept>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "world/inventory_grid.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

// Fields without a parameter keep their ItemRecord defaults, and later expectations lean on that:
// an untouched wrench must describe itself as 100%. Sizes left at 0, 0, 0 mean "not measured". The
// count defaults to 1, so a valid empty slot comes from ItemRecord{} or an explicit count of 0.
ItemRecord makeItem(int32_t kind, int32_t count = 1, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.sizeX = x;
    item.sizeY = y;
    item.sizeZ = z;
    return item;
}

constexpr float inf = std::numeric_limits<float>::infinity();
// Not constexpr, because std::nanf is an ordinary runtime function. At namespace scope it can be
// used inside the captureless lambdas of the validity table below.
const float nan = std::nanf("");

TEST(ItemKindTable, RowsAreCompleteAndDistinct)
{
    std::set<std::string> names;
    // Starts at 1 because row 0 breaks these rules on purpose: its stack limit and grid width are
    // 0, as checked after the loop.
    for (int32_t kind = 1; kind < itemKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const ItemKindInfo& info = itemKindInfo(kind);
        // An ASSERT, since the next check builds a std::string from the pointer, which is
        // undefined for null.
        ASSERT_NE(info.name, nullptr);
        EXPECT_FALSE(std::string(info.name).empty());
        // insert reports false in second when the name is already in the set, so two kinds sharing
        // a name fail at the later one.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_GE(info.gridWidth, 1);
        EXPECT_GE(info.gridHeight, 1);
        EXPECT_GE(info.stackLimit, 1);
        EXPECT_GT(info.weightKg, 0.0f);
    }
    EXPECT_STREQ(itemKindInfo(0).name, "Empty");
    EXPECT_EQ(itemKindInfo(0).stackLimit, 0);
    EXPECT_EQ(itemKindInfo(0).gridWidth, 0);
}

// Pins chosen rows to literal values, which ties the numeric kinds to their meaning. If a row is
// inserted or moved in the table, the kinds after it shift and this test fails. Width comes before
// height, as in the 1 x 4 plank that stands four cells tall.
TEST(ItemKindTable, SpotRows)
{
    struct Case { int32_t kind; const char* name; int32_t w, h, stack; float kg; bool tool; };
    const Case cases[] = {
        {1, "Weathered plank", 1, 4, 8, 4.0f, false},
        {2, "Corrugated metal sheet", 3, 3, 5, 7.0f, false},
        {4, "Wrench", 1, 2, 1, 0.8f, true},
        {7, "1.6L inline-four gasoline engine", 4, 3, 1, 70.0f, false},
        {44, "Stone", 1, 1, 16, 0.8f, false},
        {51, "Water bottle", 1, 2, 8, 0.05f, false},
        {76, "12-gauge pump shotgun", 2, 5, 1, 3.4f, true},
        {77, "12-gauge buckshot shells", 1, 1, 24, 0.045f, false},
        {89, "12 V battery / 45 Ah", 2, 2, 1, 13.0f, false},
        {97, "Full-length reference bus frame and stepwell", 6, 6, 1, 5500.0f, false},
        {99, "Modular dining chair", 2, 3, 1, 10.0f, false},
        {116, "1968 roadster folding soft top", 4, 3, 1, 12.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ItemKindInfo& info = itemKindInfo(c.kind);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.gridWidth, c.w);
        EXPECT_EQ(info.gridHeight, c.h);
        EXPECT_EQ(info.stackLimit, c.stack);
        // Compared without tolerance, so the weight in the table must be the very float that the
        // literal here gives.
        EXPECT_EQ(info.weightKg, c.kg);
        EXPECT_EQ(info.isTool, c.tool);
    }
}

TEST(ItemKindTable, ToolsAreExactlyTheHandTools)
{
    // The full list of tools. The loop also visits every kind that is absent from it, so marking
    // another kind as a tool fails until its number is added here.
    const std::set<int32_t> tools = {4, 5, 13, 17, 18, 75, 76};
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        EXPECT_EQ(itemKindInfo(kind).isTool, tools.count(kind) == 1) << kind;
    }
}

TEST(ItemKindTable, OutOfRangeKindsReadTheEmptyRow)
{
    // SpotRows reads 116 as a real row while 117 must already fall back, so 117 sits right past
    // the end and has to move when a kind is appended. The addresses are compared, which means the
    // lookup must return row 0 itself and not a row with equal contents.
    for (int32_t kind : {117, 1000, -1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(&itemKindInfo(kind), &itemKindInfo(0)) << kind;
    }
}

TEST(ItemKindTable, ConditionFollowsKind)
{
    const std::set<int32_t> withoutCondition = {0, 1, 14, 19, 20, 21, 44, 45, 51, 52, 71, 72, 77};
    // Runs a few kinds past the end of the table. Those are not in the set, so they are expected
    // to report a condition, unlike kind 0. Routing this lookup through the fallback to row 0
    // would turn their answer to false.
    for (int32_t kind = 0; kind <= itemKindCount + 3; ++kind) {
        EXPECT_EQ(itemKindHasCondition(kind), withoutCondition.count(kind) == 0) << kind;
    }
}

TEST(ItemKindTable, BuildableKinds)
{
    // Radio, clothing, stone, dry wood, hardware and shells build nothing; food and
    // water have part kinds but are never built from the inventory.
    std::set<int32_t> notBuildable = {
        kindValue(ItemKind::Empty),
        kindValue(ItemKind::SmallChestHardware),
        kindValue(ItemKind::DryWood),
        kindValue(ItemKind::CampRadio),
        kindValue(ItemKind::Stone),
        kindValue(ItemKind::WaterBottle),
        kindValue(ItemKind::CannedFood),
        kindValue(ItemKind::Tomato),
        kindValue(ItemKind::Jerky),
        kindValue(ItemKind::BuckshotShells),
        itemKindCount,
        -1,
    };
    // Relies on the clothing kinds being numbered without gaps from CanvasCap to DesertScarf; a
    // buildable kind placed between them would be wrongly listed as not buildable.
    for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
        notBuildable.insert(kind);
    }
    // Covers one value on either side of the table, which is why -1 and itemKindCount are in the
    // set as well.
    for (int32_t kind = -1; kind <= itemKindCount; ++kind) {
        EXPECT_EQ(isBuildableItemKind(kind), notBuildable.count(kind) == 0) << kind;
    }
}

// Each row states whether one record passes. Many invalid rows change a single thing in an
// otherwise acceptable record, so a failure points at the rule concerned. Limits are often tested
// in pairs: 8 planks pass and 9 fail, 5 loaded shells pass and 6 fail, 0.5 L in a bottle passes
// and 0.6 L fails.
TEST(IsValidItemRecord, RulesByKind)
{
    struct Case {
        const char* name;
        ItemRecord item;
        bool valid;
    };
    // Takes the record by value and returns the changed copy, so a row can set fields that
    // makeItem has no parameter for. The edit is a generic parameter because every lambda has its
    // own type.
    const auto edited = [](ItemRecord item, auto edit) {
        edit(item);
        return item;
    };
    // Wear needs a non-zero weathering seed to be valid. This finish has both, so the door accepts
    // it and the plank refuses it for its kind alone; the door row with wearB set but no seed
    // covers the broken pairing.
    Finish weathered;
    weathered.weatherSeed = 9;
    weathered.wearA = 0.4f;
    // Carries a crop but no weathering, so the plank row that uses it fails because of the crop.
    Finish halfCrop;
    halfCrop.cropSize = Vec2{0.5, 0.5};
    // A cropped sheet is checked by the stock it would have been cut from, size divided by crop: 2
    // m / 0.125 is 16 m and passes, 2 m / 0.1 is 20 m and fails. The long sheet tells the axes
    // apart: its length gives 2 / 0.1 = 20 m, while swapped axes would give 10 m and 2 m and pass.
    // Wheel diameters may differ by 0.5 mm but not by 2 mm.
    const Case cases[] = {
        {"empty slot", ItemRecord{}, true},
        {"empty slot with a count", makeItem(kindValue(ItemKind::Empty), 1), false},
        {"empty slot with a size", makeItem(kindValue(ItemKind::Empty), 0, 1.0f, 1.0f, 1.0f), false},
        {"negative kind", makeItem(-1, 1), false},
        {"kind past the table", makeItem(itemKindCount, 1), false},
        {"plank stack at its limit", makeItem(kindValue(ItemKind::WeatheredPlank), 8), true},
        {"plank stack above its limit", makeItem(kindValue(ItemKind::WeatheredPlank), 9), false},
        {"zero planks", makeItem(kindValue(ItemKind::WeatheredPlank), 0), false},
        {"hammer worn to half", edited(makeItem(kindValue(ItemKind::Hammer)), [](ItemRecord& i) { i.condition = 50.0f; }), true},
        {"stone worn to half", edited(makeItem(kindValue(ItemKind::Stone)), [](ItemRecord& i) { i.condition = 50.0f; }), false},
        {"condition above 100", edited(makeItem(kindValue(ItemKind::Hammer)), [](ItemRecord& i) { i.condition = 100.5f; }), false},
        {"condition not a number", edited(makeItem(kindValue(ItemKind::Hammer)), [](ItemRecord& i) { i.condition = nan; }), false},
        {"battery run flat", edited(makeItem(kindValue(ItemKind::Battery45Ah)), [](ItemRecord& i) { i.charge = 0.0f; }), true},
        {"battery overcharged", edited(makeItem(kindValue(ItemKind::Battery100Ah)), [](ItemRecord& i) { i.charge = 100.5f; }), false},
        {"charged non-battery", edited(makeItem(kindValue(ItemKind::Wrench)), [](ItemRecord& i) { i.charge = 99.0f; }), false},
        {"shotgun fully loaded", edited(makeItem(kindValue(ItemKind::PumpShotgun)), [](ItemRecord& i) { i.loadedShells = 5; }), true},
        {"shotgun overloaded", edited(makeItem(kindValue(ItemKind::PumpShotgun)), [](ItemRecord& i) { i.loadedShells = 6; }), false},
        {"shotgun negative shells", edited(makeItem(kindValue(ItemKind::PumpShotgun)), [](ItemRecord& i) { i.loadedShells = -1; }), false},
        {"machete with a shell", edited(makeItem(kindValue(ItemKind::Machete)), [](ItemRecord& i) { i.loadedShells = 1; }), false},
        {"painted door weathered", edited(makeItem(kindValue(ItemKind::RoadsterDoor)), [&](ItemRecord& i) { i.finish = weathered; }), true},
        {"plank with paint", edited(makeItem(kindValue(ItemKind::WeatheredPlank)), [&](ItemRecord& i) { i.finish = weathered; }), false},
        {"plank with a crop", edited(makeItem(kindValue(ItemKind::WeatheredPlank)), [&](ItemRecord& i) { i.finish = halfCrop; }), false},
        {"door with wear but no seed",
         edited(makeItem(kindValue(ItemKind::RoadsterDoor)), [](ItemRecord& i) { i.finish.wearB = 0.5f; }), false},
        {"default sheet half cropped", edited(makeItem(kindValue(ItemKind::CorrugatedMetalSheet)), [&](ItemRecord& i) { i.finish = halfCrop; }), true},
        {"sheet from 16 m of stock", edited(makeItem(kindValue(ItemKind::FlatMetalSheet), 1, 2.0f, 2.0f, 0.01f),
                                            [](ItemRecord& i) { i.finish.cropSize = Vec2{0.125, 1.0}; }),
         true},
        {"sheet from 20 m of stock", edited(makeItem(kindValue(ItemKind::FlatMetalSheet), 1, 2.0f, 2.0f, 0.01f),
                                            [](ItemRecord& i) { i.finish.cropSize = Vec2{0.1, 1.0}; }),
         false},
        // The width runs over the crop width and the length over the crop height.
        {"long sheet with a short crop height", edited(makeItem(kindValue(ItemKind::CorrugatedMetalSheet), 1, 2.0f, 1.0f, 0.04f),
                                                       [](ItemRecord& i) { i.finish.cropSize = Vec2{1.0, 0.1}; }),
         false},
        {"jerky with a size", makeItem(kindValue(ItemKind::Jerky), 1, 0.1f, 0.1f, 0.1f), false},
        {"infinite size", makeItem(kindValue(ItemKind::WeatheredPlank), 1, inf, 0.375f, 0.125f), false},
        {"size not a number on a wheel", makeItem(kindValue(ItemKind::Wheel), 1, nan, 0.3f, nan), false},
        {"wheel with matching diameters", makeItem(kindValue(ItemKind::Wheel), 1, 1.0f, 0.3f, 1.0005f), true},
        {"wheel with mismatched diameters", makeItem(kindValue(ItemKind::Wheel), 1, 1.0f, 0.3f, 1.002f), false},
        {"wheel too small", makeItem(kindValue(ItemKind::SpokedRoadWheel), 1, 0.2f, 0.1f, 0.2f), false},
        {"wheel too wide", makeItem(kindValue(ItemKind::Wheel), 1, 1.0f, 1.3f, 1.0f), false},
        {"plank cut short", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 0.5f, 0.375f, 0.125f), true},
        {"plank thinner than a centimetre", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 0.5f, 0.375f, 0.005f), false},
        {"plank longer than 16 m", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 16.5f, 0.375f, 0.125f), false},
        {"stone with a size", makeItem(kindValue(ItemKind::Stone), 1, 0.3f, 0.1f, 0.05f), false},
        {"bottle of water", edited(makeItem(kindValue(ItemKind::WaterBottle)), [](ItemRecord& i) { i.contents = {0.5f, 0, 0, 0, true}; }),
         true},
        {"overfull bottle", edited(makeItem(kindValue(ItemKind::WaterBottle)), [](ItemRecord& i) { i.contents = {0.6f, 0, 0, 0, true}; }),
         false},
        {"amounts without the stored flag",
         edited(makeItem(kindValue(ItemKind::JerryCan)), [](ItemRecord& i) { i.contents = {0, 1.0f, 0, 0, false}; }), false},
        {"liquid in a plank", edited(makeItem(kindValue(ItemKind::WeatheredPlank)), [](ItemRecord& i) { i.contents = {1.0f, 0, 0, 0, true}; }),
         false},
        {"stored flag on a plank", edited(makeItem(kindValue(ItemKind::WeatheredPlank)), [](ItemRecord& i) { i.contents.stored = true; }), false},
        {"big tank full", edited(makeItem(kindValue(ItemKind::FuelTank), 1, 1.0f, 1.6f, 0.5f),
                                 [](ItemRecord& i) { i.contents = {0, 0, 300.0f, 0, true}; }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidItemRecord(c.item), c.valid);
    }
}

// Defaults replace the sizes only when all three are zero. A record with a single size set comes
// back unchanged, zeros included, so callers can still meet a zero size on a partly measured item.
// Kinds without default sizes keep their zeros too.
TEST(ItemMeasurements, FillsDefaultsOnlyWhenNothingIsStored)
{
    struct Case { const char* name; ItemRecord item; float x, y, z; };
    const Case cases[] = {
        {"default plank", makeItem(kindValue(ItemKind::WeatheredPlank), 3), 2.0f, 0.375f, 0.125f},
        {"default wheel", makeItem(kindValue(ItemKind::Wheel)), 1.184f, 0.448f, 1.184f},
        {"default log", makeItem(kindValue(ItemKind::DeadwoodLog)), 4.0f, 0.375f, 0.375f},
        {"default chair", makeItem(kindValue(ItemKind::DiningChair)), 0.6f, 0.415f, 0.95f},
        {"default soft top", makeItem(kindValue(ItemKind::RoadsterSoftTop)), 1.2f, 1.28f, 0.66f},
        {"measured plank", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 1.5f, 0.25f, 0.125f), 1.5f, 0.25f, 0.125f},
        {"partly measured plank", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 0.0f, 0.5f, 0.0f), 0.0f, 0.5f, 0.0f},
        {"kind without defaults", makeItem(kindValue(ItemKind::Wrench)), 0.0f, 0.0f, 0.0f},
        {"empty slot", ItemRecord{}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation starts as a copy of the input and changes only the sizes, so the
        // comparison also catches a change to any other compared field.
        ItemRecord expected = c.item;
        expected.sizeX = c.x;
        expected.sizeY = c.y;
        expected.sizeZ = c.z;
        EXPECT_EQ(itemMeasurements(c.item), expected);
    }
}

TEST(ItemMeasurements, KeepsEveryOtherField)
{
    // The values differ from the defaults on purpose: a function that built a fresh record and
    // copied just kind and sizes would otherwise go unnoticed.
    ItemRecord plank = makeItem(kindValue(ItemKind::WeatheredPlank), 5);
    plank.condition = 40.0f;
    plank.finish.weatherSeed = 9;
    plank.finish.wearA = 0.5f;
    const ItemRecord measured = itemMeasurements(plank);
    EXPECT_EQ(measured.count, 5);
    EXPECT_EQ(measured.condition, 40.0f);
    EXPECT_EQ(measured.finish, plank.finish);
}

// A passenger seat turns into a dining chair by its size alone. Length and width must be above
// zero and at most 0.65 m and 0.5 m, bounds included. Height works the other way round: 0.9 m
// passes and 0.8 m is too short. An unmeasured seat stays a seat because its sizes are zero.
TEST(UpgradeLegacyChairItem, OnlyChairSizedPassengerSeatsBecomeChairs)
{
    struct Case { const char* name; ItemRecord item; bool becomesChair; };
    const Case cases[] = {
        {"chair-sized seat", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.5f, 0.45f, 0.95f), true},
        {"at every upper bound", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.65f, 0.5f, 0.9f), true},
        {"too short", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.5f, 0.45f, 0.8f), false},
        {"too long", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.66f, 0.45f, 0.95f), false},
        {"too wide", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.5f, 0.51f, 0.95f), false},
        {"no length", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.0f, 0.45f, 0.95f), false},
        {"no width", makeItem(kindValue(ItemKind::PassengerSeat), 1, 0.5f, 0.0f, 0.95f), false},
        {"unmeasured seat", makeItem(kindValue(ItemKind::PassengerSeat)), false},
        {"driver seat", makeItem(kindValue(ItemKind::DriverSeat), 1, 0.5f, 0.45f, 0.95f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord item = c.item;
        // Condition and seed get unusual values so that the comparison shows the upgrade changing
        // the kind and leaving these alone, for converted and refused seats alike.
        item.condition = 63.0f;
        item.finish.weatherSeed = 4;
        ItemRecord expected = item;
        if (c.becomesChair) {
            expected.kind = kindValue(ItemKind::DiningChair);
        }
        EXPECT_EQ(upgradeLegacyChairItem(item), expected);
    }
}

// Sets the stored flag even when all amounts are zero, which is how a row describes a container
// known to be empty as opposed to one never touched. The third amount of the mixture stays 0.
ItemRecord withContents(ItemRecord item, float water, float gasoline, float oil)
{
    item.contents = FluidMixture{water, gasoline, 0.0f, oil, true};
    return item;
}

TEST(ItemRecordsEqual, WhatDecidesWhetherStacksMerge)
{
    ItemRecord plank = makeItem(kindValue(ItemKind::WeatheredPlank), 3);
    ItemRecord battery = makeItem(kindValue(ItemKind::Battery45Ah));
    battery.charge = 50.0f;
    ItemRecord worn = plank;
    worn.condition = 99.0f;
    ItemRecord weathered = makeItem(kindValue(ItemKind::CorrugatedMetalSheet));
    weathered.finish.weatherSeed = 7;
    weathered.finish.wearA = 0.25f;
    ItemRecord moreWorn = weathered;
    moreWorn.finish.wearB = 0.5f;
    ItemRecord cropped = weathered;
    cropped.finish.cropSize.y = 0.5;
    ItemRecord loaded = makeItem(kindValue(ItemKind::PumpShotgun));
    loaded.loadedShells = 2;
    ItemRecord emptied = makeItem(kindValue(ItemKind::WaterBottle));
    // Stored flag with zero amounts: a bottle that was drunk. Without the flag a water bottle
    // counts as holding its factory half litre, so the two must not merge. A steel barrel has no
    // factory filling, so there the flag makes no difference.
    emptied.contents.stored = true;
    ItemRecord broken = plank;
    // NaN is unequal to itself, so this record does not even match its own copy.
    broken.condition = std::nanf("");

    struct Case { const char* name; ItemRecord a, b; bool equal; };
    const Case cases[] = {
        {"counts never matter", plank, makeItem(kindValue(ItemKind::WeatheredPlank), 8), true},
        {"stored default size equals unset size", plank, makeItem(kindValue(ItemKind::WeatheredPlank), 1, 2.0f, 0.375f, 0.125f), true},
        {"other length", plank, makeItem(kindValue(ItemKind::WeatheredPlank), 1, 1.5f, 0.375f, 0.125f), false},
        {"other kind", makeItem(kindValue(ItemKind::PassengerSeat)), makeItem(kindValue(ItemKind::DiningChair)), false},
        {"other condition", plank, worn, false},
        {"other charge", battery, makeItem(kindValue(ItemKind::Battery45Ah)), false},
        {"other weathering", weathered, makeItem(kindValue(ItemKind::CorrugatedMetalSheet)), false},
        {"other second wear", weathered, moreWorn, false},
        {"other crop", weathered, cropped, false},
        {"other loaded shells", loaded, makeItem(kindValue(ItemKind::PumpShotgun)), false},
        {"factory water equals stored half litre", makeItem(kindValue(ItemKind::WaterBottle)), withContents(makeItem(kindValue(ItemKind::WaterBottle)), 0.5f, 0, 0), true},
        {"factory water differs from a drunk bottle", makeItem(kindValue(ItemKind::WaterBottle)), emptied, false},
        {"unfilled barrel equals a stored empty one", makeItem(kindValue(ItemKind::SteelBarrel)), withContents(makeItem(kindValue(ItemKind::SteelBarrel)), 0, 0, 0), true},
        {"other contents", withContents(makeItem(kindValue(ItemKind::JerryCan)), 0, 5.0f, 0), withContents(makeItem(kindValue(ItemKind::JerryCan)), 0, 5.0f, 0.5f), false},
        {"NaN never matches", broken, broken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemRecordsEqual(c.a, c.b), c.equal);
        // Repeated with the arguments swapped, because the answer must not depend on which stack
        // is merged into which.
        EXPECT_EQ(itemRecordsEqual(c.b, c.a), c.equal);
    }
}

// Lumber and sheets get their footprint from their measurements, other kinds such as wheels and
// shotguns from the table. Rotation swaps width and height at the end. A kind outside the table
// takes up 0 x 0 cells.
TEST(ItemGridFootprint, MeasuredAndTableKinds)
{
    struct Case { const char* name; ItemRecord item; bool rotated; int32_t w, h; };
    // A plank cell is 0.5 m of length by 0.375 m of width, rounded up: 1.51 x 0.76 m gives 4 high
    // and 3 wide. The larger of width and thickness counts, so 0.5 m of thickness makes 2 cells.
    // Sheets use 0.375 m both ways: 30 m is clamped to 16 m, and 16 / 0.375 = 42.7 gives 43. NaN
    // or infinity gives 64 cells, more than the 32 a clamped length reaches, and negative sizes
    // give 1.
    const Case cases[] = {
        {"default plank", makeItem(kindValue(ItemKind::WeatheredPlank)), false, 1, 4},
        {"rotated default plank", makeItem(kindValue(ItemKind::WeatheredPlank)), true, 4, 1},
        {"default corrugated sheet", makeItem(kindValue(ItemKind::CorrugatedMetalSheet)), false, 3, 3},
        {"default flat sheet", makeItem(kindValue(ItemKind::FlatMetalSheet)), false, 3, 3},
        {"default plywood", makeItem(kindValue(ItemKind::PlywoodPanel)), false, 3, 3},
        {"default MBK", makeItem(kindValue(ItemKind::WoodenMbk)), false, 1, 4},
        {"default log uses its size, not the table", makeItem(kindValue(ItemKind::DeadwoodLog)), false, 2, 8},
        {"exact multiple does not round up", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 1.5f, 0.75f, 0.125f), false, 2, 3},
        {"a hair over a cell is forgiven", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 2.0f, 0.375003f, 0.125f), false, 1, 4},
        {"just over a cell rounds up", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 1.51f, 0.76f, 0.125f), false, 3, 4},
        {"thickness can set the width", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 2.0f, 0.1f, 0.5f), false, 2, 4},
        {"thin log still covers a cell", makeItem(kindValue(ItemKind::DeadwoodLog), 1, 0.2f, 0.1f, 0.1f), false, 1, 1},
        {"partly measured plank", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 2.0f, 0.0f, 0.0f), false, 1, 4},
        {"length clamped at 16 m", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 40.0f, 0.375f, 0.125f), false, 1, 32},
        {"sheet width clamped at 16 m", makeItem(kindValue(ItemKind::CorrugatedMetalSheet), 1, 1.0f, 30.0f, 0.04f), false, 43, 3},
        {"infinite length", makeItem(kindValue(ItemKind::WeatheredPlank), 1, inf, 0.375f, 0.125f), false, 1, 64},
        {"NaN width", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 2.0f, nan, 0.125f), false, 64, 4},
        {"NaN thickness", makeItem(kindValue(ItemKind::WeatheredPlank), 1, 2.0f, 0.375f, nan), false, 64, 4},
        {"negative length", makeItem(kindValue(ItemKind::WeatheredPlank), 1, -3.0f, 0.375f, 0.125f), false, 1, 1},
        {"wheel from the table", makeItem(kindValue(ItemKind::Wheel), 1, 2.0f, 1.0f, 2.0f), false, 3, 3},
        {"rotated shotgun", makeItem(kindValue(ItemKind::PumpShotgun)), true, 5, 2},
        {"unknown kind", makeItem(500), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [w, h] = itemGridFootprint(c.rotated, c.item);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// An entry flagged with kindFootprint keeps the cells its kind has in the table, whatever its
// measurements say. Rotation applies to both sorts of entry.
TEST(GridEntryFootprint, OldEntriesUseTheTableSize)
{
    struct Case { const char* name; bool kindFootprint; bool rotated; int32_t w, h; };
    const Case cases[] = {
        {"measured", false, false, 2, 8},
        {"measured, rotated", false, true, 8, 2},
        {"kind footprint", true, false, 2, 4},
        {"kind footprint, rotated", true, true, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryEntry entry;
        entry.id = 1;
        // A log is used because its two footprints differ, 2 x 8 measured against 2 x 4 in the
        // table. A default plank is 1 x 4 either way and would prove nothing.
        entry.item = makeItem(kindValue(ItemKind::DeadwoodLog));
        entry.rotated = c.rotated;
        entry.kindFootprint = c.kindFootprint;
        const auto [w, h] = gridEntryFootprint(entry);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// An MBK is named by its length in steps of 0.125 m: 2 m / 0.125 = 16. Only whole steps from 1 to
// 128 get a number, so 1.3 m (10.4 steps) and 16.125 m (129 steps) are called custom. The tank
// sizes fit 375 L per cubic metre: 1 x 0.8 x 0.5 m is 0.4 cubic metres, or 150 L. A wheel with
// infinite sizes falls back to its bare table name.
TEST(ItemDisplayName, NamesCarryMeasurementsAndCapacity)
{
    struct Case { ItemRecord item; const char* name; };
    const Case cases[] = {
        {makeItem(kindValue(ItemKind::Wheel)), "Wheel 1184 x 448 mm"},
        {makeItem(kindValue(ItemKind::Wheel), 1, 0.6f, 0.2f, 0.6f), "Wheel 600 x 200 mm"},
        {makeItem(kindValue(ItemKind::Wheel), 1, inf, 0.2f, inf), "Wheel"},
        {makeItem(kindValue(ItemKind::SpokedRoadWheel)), "60-spoke 13-inch road wheel"},
        {makeItem(kindValue(ItemKind::DriverSeat)), "Driver seat"},
        {makeItem(kindValue(ItemKind::DriverSeat), 1, 0.67f, 0.81f, 1.2f), "Driver seat with pedestal"},
        {makeItem(kindValue(ItemKind::WoodenMbk)), "Wooden MBK-16"},
        {makeItem(kindValue(ItemKind::WoodenMbk), 1, 0.125f, 0.125f, 0.125f), "Wooden MBK-1"},
        {makeItem(kindValue(ItemKind::WoodenMbk), 1, 16.0f, 0.125f, 0.125f), "Wooden MBK-128"},
        {makeItem(kindValue(ItemKind::WoodenMbk), 1, 1.3f, 0.125f, 0.125f), "Wooden MBK (custom length)"},
        {makeItem(kindValue(ItemKind::WoodenMbk), 1, 0.05f, 0.125f, 0.125f), "Wooden MBK (custom length)"},
        {makeItem(kindValue(ItemKind::WoodenMbk), 1, 16.125f, 0.125f, 0.125f), "Wooden MBK (custom length)"},
        {makeItem(kindValue(ItemKind::WoodenMbk), 1, nan, 0.125f, 0.125f), "Wooden MBK (custom length)"},
        {makeItem(kindValue(ItemKind::FuelTank)), "Fuel tank 60 L"},
        {makeItem(kindValue(ItemKind::FuelTank), 1, 1.0f, 0.8f, 0.5f), "Fuel tank 150 L"},
        {makeItem(kindValue(ItemKind::PassengerSeat)), "Passenger seat"},
        {makeItem(kindValue(ItemKind::DiningChair)), "Modular dining chair"},
        {makeItem(kindValue(ItemKind::BusBench)), "Two-person bus bench"},
        {makeItem(300), "Empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemDisplayName(c.item), c.name);
    }
}

// The order is name, then loaded shells or contents, then condition, then measurements, and a
// piece that does not apply is left out. Planks have no condition, so theirs goes straight from
// name to size.
TEST(ItemDescription, PiecesInOrder)
{
    ItemRecord shotgun = makeItem(kindValue(ItemKind::PumpShotgun));
    shotgun.loadedShells = 3;
    shotgun.condition = 87.6f;
    ItemRecord jerryCan = withContents(makeItem(kindValue(ItemKind::JerryCan)), 0.0f, 12.5f, 2.0f);
    // 42.5 is exact in a float and must print as 43, so halves round up; rounding halves to even
    // would print 42. Contents add up to 12.5 + 2 = 14.50 L.
    jerryCan.condition = 42.5f;

    struct Case { ItemRecord item; const char* text; };
    const Case cases[] = {
        {makeItem(kindValue(ItemKind::WeatheredPlank)), "Weathered plank (2 x 0.375 x 0.125 m)"},
        {makeItem(kindValue(ItemKind::WeatheredPlank), 1, 1.2345678f, 0.25f, 0.125f), "Weathered plank (1.235 x 0.25 x 0.125 m)"},
        {makeItem(kindValue(ItemKind::Wrench)), "Wrench [100%]"},
        {makeItem(kindValue(ItemKind::Wheel)), "Wheel 1184 x 448 mm [100%] (diameter x width)"},
        {makeItem(kindValue(ItemKind::WaterBottle)), "Water bottle (0.50 L Water / 0.5 L)"},
        {shotgun, "12-gauge pump shotgun (3/5 loaded) [88%]"},
        {jerryCan, "Jerry can (14.50 L mixture / 20 L) [43%]"},
        {makeItem(kindValue(ItemKind::SteelBarrel)), "Steel barrel (Empty / 200 L) [100%]"},
        {makeItem(kindValue(ItemKind::FuelTank)), "Fuel tank 60 L (Empty / 60 L) [100%] (0.5 x 0.8 x 0.4 m)"},
        {makeItem(kindValue(ItemKind::DiningChair)), "Modular dining chair [100%] (0.6 x 0.415 x 0.95 m)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemDescription(c.item), c.text);
    }
}

// German formatting writes a decimal comma, so any number formatted through the current locale
// would come out as "1,5" and fail the comparison.
TEST(ItemDescription, IgnoresTheProcessLocale)
{
    // Copies the current global locale before it is replaced, so that it can be put back.
    const std::locale previous = std::locale();
    try {
        // Throws std::runtime_error when the system lacks this locale. The test is then skipped,
        // with nothing changed yet.
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // printf-style functions read the C locale and streams the C++ one, so both are set to German.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string plank = itemDescription(makeItem(kindValue(ItemKind::WeatheredPlank), 1, 1.5f, 0.25f, 0.125f));
    const std::string tank = itemDescription(makeItem(kindValue(ItemKind::FuelTank), 1, 1.0f, 0.8f, 0.5f));
    // Restored before the checks, so a failing comparison cannot leave later tests running in the
    // German locale. The texts are already held in strings.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(plank, "Weathered plank (1.5 x 0.25 x 0.125 m)");
    EXPECT_EQ(tank, "Fuel tank 150 L (Empty / 150 L) [100%] (1 x 0.8 x 0.5 m)");
}

}  // namespace
}  // namespace korvale
