/*
 * Covers liquids from the single mixture up to vessels found in the world. Capacity, contents,
 * mass, validity and wording are checked as plain functions on items and parts, then the geometry
 * of a vessel's opening, first in its own frame and then at a pose. The endpoint tests build on
 * these: a LiquidEndpoint names a vessel in a slot, pack, crate, placed part, filler or world
 * item, and the world resolves it to contents and capacity, to an object with a pose, or to the
 * stored record. The last group turns world items into parts standing on the ground.
 */
#include "sim/mechanics/fluid_mixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <stdexcept>

#include "sim/construction/item_size.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/prop_worlds.h"
#include "world/building_layout.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/rotation.h"
#include "world/world_pickups.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

using test::itemOf;

// NaN makes every ordered comparison false, so a check written as "refuse if below zero" would let
// it through. The cases below hold the functions to refusing it outright.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The arguments go in record order, which for a tank is not x, y, z: a tank 1.6 long, 0.5 high and
// 1.0 deep is passed as 1.0, 1.6, 0.5.
ItemRecord fuelTankMeasuring(float first, float second, float third)
{
    ItemRecord tank = itemOf(kindValue(ItemKind::FuelTank));
    tank.sizeX = first;
    tank.sizeY = second;
    tank.sizeZ = third;
    return tank;
}

// The flag tells known contents from contents never recorded. It defaults to true here because
// amounts given without it are ignored or refused by the functions under test.
FluidMixture mixtureOf(float water, float gasoline, float diesel, float oil, bool stored = true)
{
    return FluidMixture{water, gasoline, diesel, oil, stored};
}

TEST(FluidNames, FourFluidsThenUnknown)
{
    EXPECT_STREQ(fluidName(0), "Water");
    EXPECT_STREQ(fluidName(1), "Gasoline");
    EXPECT_STREQ(fluidName(2), "Diesel");
    EXPECT_STREQ(fluidName(3), "Oil");
    // The two extremes guard a lookup by index against reading before or behind the table.
    for (int32_t index : {4, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        EXPECT_STREQ(fluidName(index), "Unknown") << index;
    }
}

TEST(LiquidCapacity, ByItemKind)
{
    struct Case {
        const char* name;
        ItemRecord item;
        float litres;
    };
    // A tank holds 375 L per cubic metre of its box: 0.5 * 0.4 * 0.2 = 0.04 gives 15 L, and 4 * 2
    // * 2 = 16 would give 6000 L but is capped at 2000. Three zero sides mean the tank was not
    // measured and get 60 L, whereas one bad side among good ones makes the capacity 0.
    const Case cases[] = {
        {"steel barrel", itemOf(kindValue(ItemKind::SteelBarrel)), 200.0f},
        {"water bottle", itemOf(kindValue(ItemKind::WaterBottle)), 0.5f},
        {"jerry can", itemOf(kindValue(ItemKind::JerryCan)), 20.0f},
        {"compact radiator", itemOf(kindValue(ItemKind::CompactRadiator)), 5.0f},
        {"heavy-duty radiator", itemOf(kindValue(ItemKind::HeavyDutyRadiator)), 14.0f},
        {"remote filler holds nothing itself", itemOf(kindValue(ItemKind::RemoteFuelFiller)), 0.0f},
        {"plank", itemOf(kindValue(ItemKind::WeatheredPlank)), 0.0f},
        {"empty slot", itemOf(kindValue(ItemKind::Empty), 0), 0.0f},
        {"unknown kind", itemOf(500), 0.0f},
        {"tank of default size", fuelTankMeasuring(0.0f, 0.0f, 0.0f), 60.0f},
        {"tank with a zero side", fuelTankMeasuring(0.5f, 0.0f, 0.4f), 0.0f},
        {"tank with a negative side", fuelTankMeasuring(0.5f, -0.8f, 0.4f), 0.0f},
        {"tank with a NaN side", fuelTankMeasuring(nan, 0.8f, 0.4f), 0.0f},
        {"tank with an infinite side", fuelTankMeasuring(infinity, 0.8f, 0.4f), 0.0f},
        {"huge tank is capped", fuelTankMeasuring(4.0f, 2.0f, 2.0f), 2000.0f},
        {"small tank", fuelTankMeasuring(0.5f, 0.4f, 0.2f), 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(itemLiquidCapacity(c.item), c.litres, 1e-5f);
    }
    // The measured default box holds the same 60 L as the unmeasured tank, within rounding.
    EXPECT_NEAR(itemLiquidCapacity(fuelTankMeasuring(0.5f, 0.8f, 0.4f)), 60.0f, 1e-4f);
}

TEST(LiquidCapacity, OfPlacedParts)
{
    struct Case {
        const char* name;
        int32_t kind;
        Vec3 size;
        float litres;
    };
    // The same factor applies to placed tanks: 1.6 * 0.5 * 1.0 = 0.8 gives 300 L. An unusable size
    // is treated differently from an item's, though: a part falls back to 60 L where the item
    // holds nothing.
    const Case cases[] = {
        {"tank of default size", 61, Vec3{}, 60.0f},
        {"long tank", 61, Vec3{1.6, 0.5, 1.0}, 300.0f},
        {"huge tank is capped", 61, Vec3{4.0, 4.0, 4.0}, 2000.0f},
        {"tank with an unusable size falls back to the default", 61, Vec3{1.0, std::nan(""), 1.0}, 60.0f},
        {"steel barrel", 28, Vec3{}, 200.0f},
        {"water bottle", 29, Vec3{}, 0.5f},
        {"jerry can", 62, Vec3{}, 20.0f},
        {"compact radiator", 69, Vec3{}, 5.0f},
        {"heavy-duty radiator", 70, Vec3{}, 14.0f},
        {"remote filler", 83, Vec3{}, 0.0f},
        {"engine", 13, Vec3{}, 0.0f},
        {"unknown kind", 120, Vec3{}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part part;
        part.kind = c.kind;
        part.size = c.size;
        EXPECT_NEAR(partLiquidCapacity(part), c.litres, 1e-4f);
    }
}

TEST(FluidContents, UnstoredVesselsHoldTheirFactoryContents)
{
    const ItemRecord bottle = itemOf(kindValue(ItemKind::WaterBottle), 3);
    const FluidMixture factory = itemFluidMixture(bottle);
    EXPECT_EQ(factory, mixtureOf(0.5f, 0.0f, 0.0f, 0.0f, true));
    EXPECT_EQ(describeMixture(factory), "0.50 L Water");
    // The mass is for the whole stack: three bottles of 0.5 L water at 1 kg per litre make 1.5.
    EXPECT_FLOAT_EQ(itemFluidMass(bottle), 1.5f);

    ItemRecord drained = bottle;
    // The amounts are zero before and after this line. The flag alone decides whether the bottle
    // reads as factory-full or as drained, so code that empties a bottle must set it.
    drained.contents.stored = true;
    EXPECT_EQ(itemFluidMixture(drained), mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, true));
    EXPECT_EQ(describeMixture(itemFluidMixture(drained)), "Empty");
    EXPECT_EQ(itemFluidMass(drained), 0.0f);

    // Other vessels start empty, and the result always reads as stored.
    EXPECT_EQ(itemFluidMixture(itemOf(kindValue(ItemKind::SteelBarrel))), mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, true));

    ItemRecord can = itemOf(kindValue(ItemKind::JerryCan), 2);
    can.contents = mixtureOf(0.0f, 10.0f, 0.0f, 0.0f, true);
    EXPECT_EQ(itemFluidMixture(can), can.contents);
    // Two cans of 10 L at 0.74 kg per litre: 2 * 10 * 0.74 = 14.8.
    EXPECT_FLOAT_EQ(itemFluidMass(can), 14.8f);
    can.count = 0;
    EXPECT_EQ(itemFluidMass(can), 0.0f);
    // A negative count must not turn into a negative weight, which would lighten whatever carries
    // the stack.
    can.count = -4;
    EXPECT_EQ(itemFluidMass(can), 0.0f);

    Part bottlePart;
    bottlePart.kind = kindValue(PartKind::WaterBottle);
    // Placed parts follow the same rule as items: the unstored bottle is full, and the barrel
    // below is empty in spite of the amounts written into it.
    EXPECT_EQ(partFluidMixture(bottlePart), mixtureOf(0.5f, 0.0f, 0.0f, 0.0f, true));
    Part barrelPart;
    barrelPart.kind = kindValue(PartKind::SteelBarrel);
    barrelPart.contents = mixtureOf(3.0f, 0.0f, 0.0f, 0.0f, false);  // amounts ignored while unstored
    EXPECT_EQ(partFluidMixture(barrelPart), mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, true));
}

TEST(FluidContents, MassUsesEachDensity)
{
    // One litre at a time isolates each density. The mixed case then adds them up: 2 * 1 + 10 *
    // 0.74 + 5 * 0.84 + 1 * 0.88 = 14.48.
    EXPECT_FLOAT_EQ(mixtureMass(mixtureOf(1.0f, 0.0f, 0.0f, 0.0f)), 1.0f);
    EXPECT_FLOAT_EQ(mixtureMass(mixtureOf(0.0f, 1.0f, 0.0f, 0.0f)), 0.74f);
    EXPECT_FLOAT_EQ(mixtureMass(mixtureOf(0.0f, 0.0f, 1.0f, 0.0f)), 0.84f);
    EXPECT_FLOAT_EQ(mixtureMass(mixtureOf(0.0f, 0.0f, 0.0f, 1.0f)), 0.88f);
    EXPECT_FLOAT_EQ(mixtureMass(mixtureOf(2.0f, 10.0f, 5.0f, 1.0f)), 2.0f + 7.4f + 4.2f + 0.88f);
    EXPECT_FLOAT_EQ(mixtureVolume(mixtureOf(2.0f, 10.0f, 5.0f, 1.0f)), 18.0f);
}

TEST(FluidContents, ValidMixtureFitsItsVessel)
{
    struct Case {
        const char* name;
        FluidMixture mixture;
        float capacity;
        bool valid;
    };
    // The total may exceed the capacity by rounding: about 0.00001 L over passes, 0.0001 L over
    // does not. With capacity 0 a mixture is valid only when it has no amounts and no stored flag,
    // so a thing that is no vessel cannot even claim to have been emptied. Negative zero equals
    // zero and passes both as an amount and as a capacity. A capacity above 2000 is refused even
    // if the mixture would fit.
    const Case cases[] = {
        {"empty and unstored", mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, false), 200.0f, true},
        {"full barrel", mixtureOf(200.0f, 0.0f, 0.0f, 0.0f), 200.0f, true},
        {"amounts without the stored flag", mixtureOf(0.1f, 0.0f, 0.0f, 0.0f, false), 200.0f, false},
        {"total just within the slack", mixtureOf(100.0f, 100.00001f, 0.0f, 0.0f), 200.0f, true},
        {"total beyond the slack", mixtureOf(100.0f, 100.0001f, 0.0f, 0.0f), 200.0f, false},
        {"one amount above the capacity", mixtureOf(200.5f, 0.0f, 0.0f, 0.0f), 200.0f, false},
        {"negative amount", mixtureOf(1.0f, -0.5f, 0.0f, 0.0f), 200.0f, false},
        {"negative zero amount", mixtureOf(-0.0f, 1.0f, 0.0f, 0.0f), 200.0f, true},
        {"NaN amount", mixtureOf(nan, 0.0f, 0.0f, 0.0f), 200.0f, false},
        {"infinite amount", mixtureOf(0.0f, 0.0f, 0.0f, infinity), 200.0f, false},
        {"no vessel, nothing", mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, false), 0.0f, true},
        {"no vessel, negative zero capacity", mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, false), -0.0f, true},
        {"no vessel, stored flag", mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, true), 0.0f, false},
        {"no vessel, some water", mixtureOf(0.001f, 0.0f, 0.0f, 0.0f), 0.0f, false},
        {"capacity above the limit", mixtureOf(1.0f, 0.0f, 0.0f, 0.0f), 2000.5f, false},
        {"negative capacity", mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, false), -1.0f, false},
        {"NaN capacity", mixtureOf(0.0f, 0.0f, 0.0f, 0.0f, false), nan, false},
        {"largest vessel", mixtureOf(500.0f, 500.0f, 500.0f, 500.0f), 2000.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidMixture(c.mixture, c.capacity), c.valid);
    }
}

TEST(FluidContents, OnlyPureWaterIsDrinkable)
{
    // This check looks at the amounts and not at the flag, unlike the functions that work out a
    // vessel's contents. An unopened bottle must therefore go through itemFluidMixture first, or
    // it would read as empty.
    EXPECT_TRUE(isPureWaterMixture(mixtureOf(0.2f, 0.0f, 0.0f, 0.0f, false)));
    EXPECT_FALSE(isPureWaterMixture(mixtureOf(0.0f, 0.0f, 0.0f, 0.0f)));
    // There is no tolerance for other fluids: a millilitre of gasoline in a litre of water spoils
    // it.
    EXPECT_FALSE(isPureWaterMixture(mixtureOf(1.0f, 0.001f, 0.0f, 0.0f)));
    EXPECT_FALSE(isPureWaterMixture(mixtureOf(1.0f, 0.0f, 0.0f, 0.001f)));
    EXPECT_FALSE(isPureWaterMixture(mixtureOf(-1.0f, 0.0f, 0.0f, 0.0f)));
}

TEST(FluidContents, Descriptions)
{
    struct Case {
        FluidMixture mixture;
        const char* text;
    };
    // One fluid is named and two or more become a mixture with the total, 1 + 1 = 2.00 L. Rounding
    // is to two decimals, so 1999.999 prints as 2000.00. An amount as tiny as 0.0000005 L counts
    // as nothing, so leftovers of float arithmetic do not show as 0.00 L.
    const Case cases[] = {
        {mixtureOf(1.0f, 0.0f, 0.0f, 1.0f), "2.00 L mixture"},
        {mixtureOf(0.0f, 12.345f, 0.0f, 0.0f), "12.35 L Gasoline"},
        {mixtureOf(0.0f, 0.0f, 1999.999f, 0.0f), "2000.00 L Diesel"},
        {mixtureOf(0.0f, 0.0f, 0.0f, 3.5f), "3.50 L Oil"},
        {mixtureOf(0.0000005f, 0.0f, 0.0f, 0.0f), "Empty"},
        {mixtureOf(0.0f, 0.0f, 0.0f, 0.0f), "Empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeMixture(c.mixture), c.text);
    }

    // Inspection text never takes a decimal comma from the player's locale.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because later calls to setlocale may overwrite the text the returned
    // pointer refers to.
    const std::string restore = previous != nullptr ? previous : "C";
    // A default-constructed std::locale is a copy of the current global one, kept for putting
    // back.
    const std::locale previousGlobal;
    // When this fails the C locale is unchanged, so the test can be skipped here without restoring
    // anything.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; the locale case was not run";
    }
    // Number formatting may follow either the C locale or the C++ global one, so both are set to
    // the one with a decimal comma.
    std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string underComma = describeMixture(mixtureOf(0.5f, 0.0f, 0.0f, 0.0f));
    // Setting the C++ global locale can also change the C locale, so the C locale has to be
    // restored second. The text is compared only after both are back, so that a failure cannot
    // leave the comma in force for later tests.
    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, restore.c_str());
    EXPECT_EQ(underComma, "0.50 L Water");
}

TEST(VesselOpenings, ByItemKind)
{
    struct Case {
        const char* name;
        ItemRecord item;
        VesselGeometry geometry;
    };
    const Vec3 up{0.0, 1.0, 0.0};
    // The geometry is the centre of the opening relative to the middle of the vessel, the
    // direction it faces, its radius and whether it can be used. The filler is the one that does
    // not open upward but along negative z. A plank is compared in full as well, so an unusable
    // result must still carry the upward axis and a radius of 0.
    const Case cases[] = {
        {"steel barrel", itemOf(kindValue(ItemKind::SteelBarrel)), {Vec3{-0.13, 0.52, 0.12}, up, 0.035f, true}},
        {"water bottle", itemOf(kindValue(ItemKind::WaterBottle)), {Vec3{0.0, 0.135, 0.0}, up, 0.02f, true}},
        {"jerry can", itemOf(kindValue(ItemKind::JerryCan)), {Vec3{-0.116, 0.207, 0.0}, up, 0.035f, true}},
        {"compact radiator", itemOf(kindValue(ItemKind::CompactRadiator)), {Vec3{0.0, 0.31, 0.0}, up, 0.035f, true}},
        {"heavy-duty radiator",
         itemOf(kindValue(ItemKind::HeavyDutyRadiator)),
         {Vec3{0.0, 0.43, 0.0}, up, 0.035f, true}},
        {"remote filler",
         itemOf(kindValue(ItemKind::RemoteFuelFiller)),
         {Vec3{0.0, 0.0, -0.065}, Vec3{0.0, 0.0, -1.0}, 0.045f, true}},
        {"plank", itemOf(kindValue(ItemKind::WeatheredPlank)), {Vec3{}, up, 0.0f, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vesselGeometry(c.item), c.geometry);
    }
}

TEST(VesselOpenings, FuelTankOpeningFollowsItsMeasurements)
{
    // Measurements run z, x, y.
    const VesselGeometry measured = vesselGeometry(fuelTankMeasuring(1.0f, 1.6f, 0.5f));
    EXPECT_TRUE(measured.valid);
    // The opening scales with each side of the default box, which is 0.8 by 0.4 by 0.5 and has its
    // opening at 0.25, 0.212, 0.15. Twice the length gives 0.5, 1.25 times the height gives 0.265,
    // and twice the depth gives 0.3.
    EXPECT_NEAR(measured.opening.x, 0.5, 1e-6);
    EXPECT_NEAR(measured.opening.y, 0.265, 1e-6);
    EXPECT_NEAR(measured.opening.z, 0.3, 1e-6);
    EXPECT_FLOAT_EQ(measured.radius, 0.08f);

    // A shallow tank: the radius follows the smaller of 2 z and x / 0.8.
    const VesselGeometry shallow = vesselGeometry(fuelTankMeasuring(0.25f, 1.6f, 0.5f));
    // The radius is 0.04 times the smaller scale. Here that is min(2 * 0.25, 1.6 / 0.8) = 0.5,
    // giving 0.02, whereas the tank above has min(2, 2) = 2 and so 0.08.
    EXPECT_FLOAT_EQ(shallow.radius, 0.02f);

    const VesselGeometry unmeasured = vesselGeometry(fuelTankMeasuring(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(unmeasured.valid);
    EXPECT_NEAR(unmeasured.opening.x, 0.25, 1e-9);
    EXPECT_NEAR(unmeasured.opening.y, 0.212, 1e-9);
    EXPECT_NEAR(unmeasured.opening.z, 0.15, 1e-9);
    EXPECT_FLOAT_EQ(unmeasured.radius, 0.04f);

    // A tank that holds nothing has no opening.
    EXPECT_FALSE(vesselGeometry(fuelTankMeasuring(0.5f, 0.0f, 0.4f)).valid);
}

TEST(VesselOpenings, HeldAtAPose)
{
    Part pose;
    pose.position = Vec3{1.0, 2.0, 3.0};
    pose.yaw = static_cast<float>(std::numbers::pi / 2.0);
    const VesselGeometry turned = vesselGeometryAtPose(itemOf(kindValue(ItemKind::JerryCan)), pose);
    EXPECT_TRUE(turned.valid);
    // In its own frame the can opens at -0.116, 0.207, 0. A quarter turn of yaw carries negative x
    // onto positive z, so the offset ends up in z: 3 + 0.116 = 3.116. The axis points straight up
    // and is unchanged by yaw.
    expectNear(turned.opening, Vec3{1.0, 2.207, 3.116}, 1e-6);
    expectNear(turned.axis, Vec3{0.0, 1.0, 0.0}, 1e-6);
    EXPECT_FLOAT_EQ(turned.radius, 0.035f);

    // Rolled onto its side, the can pours sideways.
    pose.yaw = 0.0f;
    pose.roll = static_cast<float>(std::numbers::pi / 2.0);
    expectNear(vesselGeometryAtPose(itemOf(kindValue(ItemKind::JerryCan)), pose).axis, Vec3{-1.0, 0.0, 0.0}, 1e-6);

    EXPECT_FALSE(vesselGeometryAtPose(itemOf(kindValue(ItemKind::WeatheredPlank)), pose).valid);
    Part broken = pose;
    // One bad number in the pose spoils the whole transform, so the result must be marked unusable
    // rather than handed on with NaN or infinity in it.
    broken.pitch = nan;
    EXPECT_FALSE(vesselGeometryAtPose(itemOf(kindValue(ItemKind::JerryCan)), broken).valid);
    broken = pose;
    broken.position.y = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(vesselGeometryAtPose(itemOf(kindValue(ItemKind::JerryCan)), broken).valid);
}

TEST(VesselOpenings, OfPlacedParts)
{
    const World world = fuelRigWorld();
    const VesselGeometry barrel = partVesselGeometry(world, *world.findPart(fuelrig::barrel));
    EXPECT_TRUE(barrel.valid);
    // The sums show where each number comes from: the barrel's own position of 6, 0.52, 5 plus the
    // opening's offset of -0.13, 0.52, 0.12.
    expectNear(barrel.opening, Vec3{6.0 - 0.13, 0.52 + 0.52, 5.12}, 1e-6);

    // A tank's opening follows its size: 1.6 x 0.5 x 1.0 m, on the truck at (10, 0, 0).
    const VesselGeometry bigTank = partVesselGeometry(world, *world.findPart(fuelrig::spareTank));
    EXPECT_TRUE(bigTank.valid);
    // A part mounted on a build goes through two frames. The truck's place at 10 puts this tank at
    // 12, 1, 0, and the opening's offset of 0.5, 0.265, 0.3 is added to that.
    expectNear(bigTank.opening, Vec3{12.0 + 0.5, 1.0 + 0.265, 0.3}, 1e-6);
    EXPECT_FLOAT_EQ(bigTank.radius, 0.08f);

    const VesselGeometry filler = partVesselGeometry(world, *world.findPart(fuelrig::filler));
    EXPECT_TRUE(filler.valid);
    expectNear(filler.opening, Vec3{11.0, 1.5, 1.0 - 0.065}, 1e-6);
    expectNear(filler.axis, Vec3{0.0, 0.0, -1.0}, 1e-6);

    EXPECT_FALSE(partVesselGeometry(world, *world.findPart(fuelrig::frame)).valid);
}

// Which fields count depends on the kind: id serves slots, entries and parts, storageId is needed
// besides it for a crate, and worldItemId alone names something lying in the world.
LiquidEndpoint endpointOf(int32_t kind, int32_t id, int32_t storageId = 0, uint64_t worldItemId = 0)
{
    return LiquidEndpoint{kind, id, storageId, worldItemId};
}

// The top four bits of a world id tell what sort of thing it names, and the rest is the number of
// the loose item. The 4 is widened first because shifting a 32-bit value by 60 is undefined.
constexpr uint64_t droppedTag = uint64_t{4} << 60;

TEST(LiquidEndpoints, ResolveToCapacityAndEffectiveContents)
{
    struct Case {
        const char* name;
        LiquidEndpoint endpoint;
        float capacity;
        FluidMixture contents;
    };
    // The contents are the effective ones, as itemFluidMixture gives them: an untouched bottle
    // resolves to 0.5 L of water, and the empty barrel comes back with its stored flag set.
    const Case cases[] = {
        {"bottle in the hotbar", endpointOf(endpointHotbarSlot, vessels::bottleSlot), 0.5f,
         mixtureOf(0.5f, 0.0f, 0.0f, 0.0f)},
        {"can in the hotbar", endpointOf(endpointHotbarSlot, vessels::canSlot), 20.0f,
         mixtureOf(0.0f, 10.0f, 0.0f, 0.0f)},
        {"barrel in the pack", endpointOf(endpointPackEntry, vessels::barrelEntry), 200.0f,
         mixtureOf(0.0f, 0.0f, 0.0f, 0.0f)},
        {"radiator in a crate", endpointOf(endpointStorageEntry, vessels::radiatorEntry, vessels::crate), 5.0f,
         mixtureOf(2.0f, 0.0f, 0.0f, 0.0f)},
        {"placed barrel", endpointOf(endpointPlacedPart, fuelrig::barrel), 200.0f, mixtureOf(40.0f, 0.0f, 0.0f, 0.0f)},
        {"placed tank", endpointOf(endpointPlacedPart, fuelrig::tank), 60.0f, mixtureOf(0.0f, 30.0f, 0.0f, 0.0f)},
        {"dropped can", endpointOf(endpointWorldItem, 0, 0, droppedTag | vessels::droppedCan), 20.0f,
         mixtureOf(0.0f, 0.0f, 3.0f, 0.0f)},
    };
    const World world = vesselWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FluidMixture contents;
        float capacity = 0.0f;
        ASSERT_TRUE(world.resolveLiquidEndpoint(c.endpoint, contents, capacity));
        EXPECT_NEAR(capacity, c.capacity, 1e-4f);
        EXPECT_EQ(contents, c.contents);
    }
}

TEST(LiquidEndpoints, RefuseWhatIsNoUsableVessel)
{
    struct Case {
        const char* name;
        LiquidEndpoint endpoint;
    };
    // The hotbar has seven slots, so 6 is a real but empty slot and 7 is outside. Negative and
    // huge numbers must be caught before they are used as an index. A vessel type alone is not
    // enough either: the spilled tank has amounts without the flag and fails the validity check.
    const Case cases[] = {
        {"wrench in the hotbar", endpointOf(endpointHotbarSlot, 0)},
        {"empty hotbar slot", endpointOf(endpointHotbarSlot, 6)},
        {"slot past the hotbar", endpointOf(endpointHotbarSlot, 7)},
        {"negative slot", endpointOf(endpointHotbarSlot, -1)},
        {"huge slot", endpointOf(endpointHotbarSlot, std::numeric_limits<int32_t>::max())},
        {"kind past the last", endpointOf(6, vessels::bottleSlot)},
        {"negative kind", endpointOf(-1, vessels::bottleSlot)},
        {"unknown pack entry", endpointOf(endpointPackEntry, 99)},
        {"unknown crate", endpointOf(endpointStorageEntry, vessels::radiatorEntry, 99)},
        {"unknown crate entry", endpointOf(endpointStorageEntry, 99, vessels::crate)},
        {"placed engine", endpointOf(endpointPlacedPart, fuelrig::engine)},
        {"missing part", endpointOf(endpointPlacedPart, 999)},
        {"part with unflagged amounts", endpointOf(endpointPlacedPart, vessels::spilledTank)},
        {"filler without hose", endpointOf(endpointRemoteFiller, fuelrig::filler)},
        {"filler id of a tank", endpointOf(endpointRemoteFiller, fuelrig::tank)},
        {"dropped item that is gone", endpointOf(endpointWorldItem, 0, 0, droppedTag | 77)},
        {"dropped item id zero", endpointOf(endpointWorldItem, 0, 0, droppedTag)},
        {"dropped item id beyond the id range", endpointOf(endpointWorldItem, 0, 0, droppedTag | 1000000000u)},
        {"world id zero", endpointOf(endpointWorldItem, 0, 0, 0)},
    };
    const World world = vesselWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with values a failed call must not leave behind, since a caller that missed the
        // result could take 7 for a real capacity.
        FluidMixture contents = mixtureOf(1.0f, 1.0f, 1.0f, 1.0f);
        float capacity = 7.0f;
        EXPECT_FALSE(world.resolveLiquidEndpoint(c.endpoint, contents, capacity));
        EXPECT_EQ(capacity, 0.0f);
    }

    // Overfilled or broken items are refused too.
    World overfilled = vesselWorld();
    // 25 L in a can of 20 and 250 L in a barrel of 200: resolving refuses them and does not trim
    // the amount to fit.
    overfilled.hotbar[vessels::canSlot].contents.gasoline = 25.0f;
    overfilled.findPart(fuelrig::barrel)->contents.water = 250.0f;
    FluidMixture contents;
    float capacity = 0.0f;
    EXPECT_FALSE(overfilled.resolveLiquidEndpoint(endpointOf(endpointHotbarSlot, vessels::canSlot), contents, capacity));
    EXPECT_FALSE(overfilled.resolveLiquidEndpoint(endpointOf(endpointPlacedPart, fuelrig::barrel), contents, capacity));
}

TEST(LiquidEndpoints, RemoteFillerStandsForTheTankItFeeds)
{
    World world = vesselWorld();
    std::string message;
    // Without the hose the filler resolves to nothing, so the connection has to come first.
    ASSERT_TRUE(world.connectFillHose(fuelrig::filler, fuelrig::tank, message, {}));
    FluidMixture contents;
    float capacity = 0.0f;
    ASSERT_TRUE(world.resolveLiquidEndpoint(endpointOf(endpointRemoteFiller, fuelrig::filler), contents, capacity));
    EXPECT_NEAR(capacity, 60.0f, 1e-4f);
    EXPECT_EQ(contents, mixtureOf(0.0f, 30.0f, 0.0f, 0.0f));

    ItemRecord item;
    Part part;
    int32_t id = 0;
    // The answer is split between two parts. Id and part are the filler's, because that is where
    // the player pours, while the item describes the tank, because that is where the liquid goes.
    ASSERT_TRUE(world.resolveVesselObject(endpointOf(endpointRemoteFiller, fuelrig::filler), item, part, id));
    EXPECT_EQ(id, fuelrig::filler);
    EXPECT_EQ(part, *world.findPart(fuelrig::filler));
    EXPECT_EQ(item.kind, kindValue(ItemKind::FuelTank));
    EXPECT_EQ(item.contents, mixtureOf(0.0f, 30.0f, 0.0f, 0.0f));

    ASSERT_TRUE(world.disconnectFillHose(fuelrig::filler, true, message));
    // The link is looked up at each call, so the same endpoint stops resolving once the hose is
    // off.
    EXPECT_FALSE(world.resolveLiquidEndpoint(endpointOf(endpointRemoteFiller, fuelrig::filler), contents, capacity));
    EXPECT_FALSE(world.resolveVesselObject(endpointOf(endpointRemoteFiller, fuelrig::filler), item, part, id));
}

TEST(LiquidEndpoints, VesselObjectsOfPartsAndDroppedItems)
{
    const World world = vesselWorld();
    ItemRecord item;
    Part part;
    int32_t id = 0;

    ASSERT_TRUE(world.resolveVesselObject(endpointOf(endpointPlacedPart, fuelrig::spareTank), item, part, id));
    EXPECT_EQ(id, fuelrig::spareTank);
    EXPECT_EQ(part, *world.findPart(fuelrig::spareTank));
    EXPECT_EQ(item.kind, kindValue(ItemKind::FuelTank));
    EXPECT_EQ(item.count, 1);
    // Measurements of a tank run z, x, y: the 1.6 x 0.5 x 1.0 m tank is (1.0, 1.6, 0.5).
    EXPECT_FLOAT_EQ(item.sizeX, 1.0f);
    EXPECT_FLOAT_EQ(item.sizeY, 1.6f);
    EXPECT_FLOAT_EQ(item.sizeZ, 0.5f);

    const LooseItem& dropped = world.looseItems.front();
    ASSERT_TRUE(world.resolveVesselObject(endpointOf(endpointWorldItem, 0, 0, droppedTag | vessels::droppedCan), item,
                                          part, id));
    // No placed part stands behind a dropped item, so the id is 0 and the part is made up from the
    // item's kind, pose, contents and size.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(item, dropped.item);
    EXPECT_EQ(part.kind, kindValue(PartKind::JerryCan));
    EXPECT_EQ(part.position, dropped.position);
    EXPECT_EQ(part.yaw, dropped.yaw);
    EXPECT_EQ(part.contents, dropped.item.contents);
    EXPECT_EQ(part.size, itemSize(dropped.item));

    // Inventory vessels are no objects in the world; the outputs come back cleared.
    EXPECT_FALSE(world.resolveVesselObject(endpointOf(endpointHotbarSlot, vessels::canSlot), item, part, id));
    // The variables still hold the dropped can from the call before, so these comparisons show
    // that a refused call clears them.
    EXPECT_EQ(item, ItemRecord{});
    EXPECT_EQ(part, Part{});
    EXPECT_EQ(id, 0);
}

TEST(LiquidEndpoints, CampContainersWithinReach)
{
    const uint64_t barrelId = campThingId(itemTag, 1620);
    const uint64_t canId = campThingId(itemTag, 1621);
    const World world = campVesselsWorld();
    struct Case {
        const char* name;
        uint64_t id;
        int32_t kind;
        float capacity;
        Vec3 position;
    };
    // The fixed offsets are floats widened to double. 2.6f is about 0.0000001 below 2.6, a hundred
    // times the tolerance of 1e-9, so a plain 2.6 here would fail.
    const Case cases[] = {
        {"barrel", barrelId, 50, 200.0f, Vec3{10.0 + static_cast<double>(2.6f), 0.52, -5.0 - static_cast<double>(1.6f)}},
        {"jerry can", canId, 80, 20.0f, Vec3{10.0 + static_cast<double>(2.6f), 0.29, -5.0 + static_cast<double>(0.55f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiquidEndpoint endpoint = endpointOf(endpointWorldItem, 0, 0, c.id);
        FluidMixture contents;
        float capacity = 0.0f;
        ASSERT_TRUE(world.resolveLiquidEndpoint(endpoint, contents, capacity));
        EXPECT_EQ(capacity, c.capacity);
        EXPECT_EQ(contents, mixtureOf(0.0f, 0.0f, 0.0f, 0.0f));

        ItemRecord item;
        Part part;
        // A value other than 0, so that the check below proves the id was written.
        int32_t id = 7;
        ASSERT_TRUE(world.resolveVesselObject(endpoint, item, part, id));
        EXPECT_EQ(id, 0);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.count, 1);
        EXPECT_EQ(part.kind, partKindForItem(c.kind));
        EXPECT_FALSE(part.onJeep);
        EXPECT_EQ(part.assemblyId, 0);
        EXPECT_NEAR(part.position.x, c.position.x, 1e-9);
        EXPECT_NEAR(part.position.y, c.position.y, 1e-9);
        EXPECT_NEAR(part.position.z, c.position.z, 1e-9);

        // Taken, or out of the player's reach, the container no longer resolves.
        World taken = world;
        ASSERT_TRUE(taken.markResourceRemoved(c.id));
        EXPECT_FALSE(taken.resolveLiquidEndpoint(endpoint, contents, capacity));
        World away = world;
        away.playerPosition.x += 12.0;
        EXPECT_FALSE(away.resolveVesselObject(endpoint, item, part, id));
        EXPECT_FALSE(away.resolveLiquidEndpoint(endpoint, contents, capacity));
    }
}

TEST(LiquidEndpoints, EmptyBarrelPropNextToThePlayer)
{
    const World world = besidePropWorld(fuelStationBarrelId);
    WorldProp barrel;
    // Takes the barrel as the world itself lists it, so that condition, position and yaw can be
    // compared without writing them down here.
    for (const WorldProp& prop : world.propsNear(8.0f, world.playerPosition)) {
        if (prop.id == fuelStationBarrelId) {
            barrel = prop;
        }
    }
    // Fatal, because with a barrel that was not found the comparisons below would run against a
    // default prop.
    ASSERT_EQ(barrel.id, fuelStationBarrelId);
    ASSERT_EQ(barrel.kind, barrelPropKind);

    const LiquidEndpoint endpoint = endpointOf(endpointWorldItem, 0, 0, fuelStationBarrelId);
    // Begins with a litre of water, so an output left untouched would be noticed.
    FluidMixture contents = mixtureOf(1.0f, 0.0f, 0.0f, 0.0f);
    float capacity = 0.0f;
    ASSERT_TRUE(world.resolveLiquidEndpoint(endpoint, contents, capacity));
    EXPECT_EQ(capacity, 200.0f);
    EXPECT_EQ(contents, mixtureOf(0.0f, 0.0f, 0.0f, 0.0f));

    ItemRecord item;
    Part part;
    int32_t id = 0;
    ASSERT_TRUE(world.resolveVesselObject(endpoint, item, part, id));
    EXPECT_EQ(item.kind, kindValue(ItemKind::SteelBarrel));
    EXPECT_EQ(item.count, 1);
    EXPECT_EQ(item.condition, barrel.condition);
    // The item keeps the unstored default, while resolving the same barrel reports zero amounts
    // with the flag set. Both mean empty, but they do not compare equal.
    EXPECT_EQ(item.contents, FluidMixture{});
    EXPECT_EQ(part.kind, partKindForItem(50));
    EXPECT_EQ(part.position, barrel.position);
    EXPECT_EQ(part.yaw, barrel.yaw);
    EXPECT_EQ(part.size, itemSize(item));

    // Other props are no vessels; a barrel beyond 8 m is out of reach.
    const World besidePallet = besidePropWorld(fuelStationPalletId);
    EXPECT_FALSE(besidePallet.resolveLiquidEndpoint(endpointOf(endpointWorldItem, 0, 0, fuelStationPalletId),
                                                    contents, capacity));
    World away = world;
    // Keeps the direction from the barrel to the player and stretches the distance on the ground
    // to 8.5. With dx = 3 and dz = 4 the distance is 5, and the new offset is 3 / 5 * 8.5 = 5.1
    // and 4 / 5 * 8.5 = 6.8. The player must not stand exactly on the barrel, or this would divide
    // by zero.
    const double dx = away.playerPosition.x - barrel.position.x;
    const double dz = away.playerPosition.z - barrel.position.z;
    const double reach = std::sqrt(dx * dx + dz * dz);
    away.playerPosition.x = barrel.position.x + dx / reach * 8.5;
    away.playerPosition.z = barrel.position.z + dz / reach * 8.5;
    EXPECT_FALSE(away.resolveLiquidEndpoint(endpoint, contents, capacity));
    World salvaged = world;
    ASSERT_TRUE(salvaged.markResourceRemoved(fuelStationBarrelId));
    EXPECT_FALSE(salvaged.resolveLiquidEndpoint(endpoint, contents, capacity));
}

// The coordinates and angles are all different and none is zero, so a field that was swapped or
// left out on the way to a part shows up.
WorldItem worldItemOf(uint64_t id, int32_t kind)
{
    WorldItem item;
    item.id = id;
    item.kind = kind;
    item.count = 1;
    item.partKind = partKindForItem(kind);
    item.x = 30.0;
    item.y = 7.0;
    item.z = -40.0;
    item.yaw = 1.25f;
    item.pitch = 0.1f;
    item.roll = -0.2f;
    item.condition = 60.0f;
    return item;
}

TEST(WorldItemAsPart, ItemsThatKeepTheirPose)
{
    // The id of a stock item joins a tag, the key of a grid cell and an index in the low bits. The
    // cases add the index with a bitwise or, so it must fit below the cell key.
    const uint64_t stock = (itemTag << identityTagShift) | gridKey(3, -2);
    struct Case {
        const char* name;
        WorldItem item;
        int contentRevision;
    };
    // Whether the pose is kept depends on the index and on the world's content revision: 2300
    // keeps it at revision 4, and 2555 keeps it at 5 but is turned at 4, as the next test shows.
    // Dropped items and the water bottle keep theirs even at revision 2.
    const Case cases[] = {
        {"dropped item", worldItemOf(droppedTag | 12, 6), 2},
        {"water bottle", worldItemOf(stock | 100, 51), 2},
        {"stock of revision 4", worldItemOf(stock | 2300, 6), 4},
        {"stock of revision 5", worldItemOf(stock | 2555, 6), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.contentRevision = c.contentRevision;
        const Part part = worldItemAsPart(world, c.item);
        EXPECT_EQ(part.kind, c.item.partKind);
        EXPECT_EQ(part.position, (Vec3{30.0, 7.0, -40.0}));
        EXPECT_EQ(part.yaw, 1.25f);
        EXPECT_EQ(part.pitch, 0.1f);
        EXPECT_EQ(part.roll, -0.2f);
        EXPECT_EQ(part.condition, 60.0f);
        EXPECT_FALSE(part.onJeep);
        EXPECT_EQ(part.assemblyId, 0);
    }
}

TEST(WorldItemAsPart, OtherItemsTurnByTheirIdAndRestOnTheGround)
{
    const uint64_t stock = (itemTag << identityTagShift) | gridKey(3, -2);
    // Index 2555 keeps its pose only from content revision 5 on.
    for (const uint64_t index : {uint64_t{1234}, uint64_t{2555}}) {
        SCOPED_TRACE(index);
        World world;
        world.contentRevision = 4;
        WorldItem item = worldItemOf(stock | index, 80);
        item.fluid = FluidMixture{0.0f, 4.0f, 0.0f, 0.0f, true};
        const Part part = worldItemAsPart(world, item);
        // The angle is not brought back into one turn: 1234 * 0.39 is about 481 radians. The
        // comparison is exact, so the product must be formed in float, as it is here. Pitch stays
        // as the item had it.
        EXPECT_EQ(part.yaw, static_cast<float>(index) * 0.39f);
        EXPECT_EQ(part.pitch, 0.1f);
        EXPECT_EQ(part.contents, item.fluid);
        EXPECT_EQ(part.position.x, 30.0);
        EXPECT_EQ(part.position.z, -40.0);

        // The turned box clears the ground under its centre and corners by 2.5 cm at the
        // highest point and nowhere sinks into it.
        ItemRecord record;
        record.kind = kindValue(ItemKind::JerryCan);
        const Vec3 half = itemSize(record) * 0.5;
        ASSERT_EQ(part.size, itemSize(record));
        // Both searches start from the centre of the box: its height relative to itself is 0, and
        // the ground below it counts along with that under the corners.
        double lowest = 0.0;
        float ground = world.groundHeight(part.position.x, part.position.z);
        for (const double sx : {-1.0, 1.0}) {
            for (const double sy : {-1.0, 1.0}) {
                for (const double sz : {-1.0, 1.0}) {
                    // The corner is turned by the part's final angles, because the clearance has
                    // to hold for the box as it lies and not for the upright one.
                    const Vec3 corner = rotateYawPitchRoll(part.yaw, part.pitch, part.roll,
                                                           Vec3{sx * half.x, sy * half.y, sz * half.z});
                    lowest = std::min(lowest, corner.y);
                    ground = std::max(ground, world.groundHeight(part.position.x + corner.x,
                                                                 part.position.z + corner.z));
                }
            }
        }
        // The height follows from the highest ground and the lowest corner, and the item's own y
        // of 7 is not used. With the lowest corner at -0.25 and the highest ground at 7.10, the
        // centre goes to 7.10 + 0.25 + 0.025 = 7.375.
        EXPECT_NEAR(part.position.y + lowest - ground, 0.025, 1e-9);
    }
}

TEST(WorldItemAsPart, CampContainersStandAtTheirFixedSpots)
{
    World world;
    world.campPosition = Vec3{100.0, 3.0, -20.0};
    struct Case {
        const char* name;
        uint64_t id;
        int32_t kind;
        Vec3 offset;
    };
    const Case cases[] = {
        {"barrel", campThingId(itemTag, 1620), 50, Vec3{2.6, 0.52, -1.6}},
        {"jerry can", campThingId(itemTag, 1621), 80, Vec3{2.6, 0.29, 0.55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item arrives with the position 30, 7, -40 and with non-zero angles, all of which
        // must give way to the camp's position plus the fixed offset and to an upright pose.
        const Part part = worldItemAsPart(world, worldItemOf(c.id, c.kind));
        // The tolerance is wider for x and z than for y, since those offsets are floats and differ
        // from the decimals above by up to about 0.0000001.
        EXPECT_NEAR(part.position.x, 100.0 + c.offset.x, 1e-6);
        EXPECT_NEAR(part.position.y, 3.0 + c.offset.y, 1e-9);
        EXPECT_NEAR(part.position.z, -20.0 + c.offset.z, 1e-6);
        EXPECT_EQ(part.yaw, 0.0f);
        EXPECT_EQ(part.pitch, 0.0f);
        EXPECT_EQ(part.roll, 0.0f);
    }
}

TEST(LiquidEndpoints, EndpointItemIsTheLiveRecord)
{
    World world = vesselWorld();
    ItemRecord* can = world.endpointItem(endpointOf(endpointHotbarSlot, vessels::canSlot));
    ASSERT_NE(can, nullptr);
    // The address is compared and not the value: what is written through the pointer has to land
    // in the world, and a pointer to an equal copy would lose it.
    EXPECT_EQ(can, &world.hotbar[vessels::canSlot]);
    ItemRecord* radiator = world.endpointItem(endpointOf(endpointStorageEntry, vessels::radiatorEntry, vessels::crate));
    ASSERT_NE(radiator, nullptr);
    // The crate and the entry inside it are both looked up by id, and the pointer reaches into the
    // crate's own contents.
    EXPECT_EQ(radiator, &world.storages.front().contents.entries.front().item);
    ItemRecord* dropped = world.endpointItem(endpointOf(endpointWorldItem, 0, 0, droppedTag | vessels::droppedCan));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped, &world.looseItems.front().item);

    // Placed parts and fillers keep their liquid in a part and not in an item record, so there is
    // nothing to point at, although the barrel does resolve as an endpoint.
    EXPECT_EQ(world.endpointItem(endpointOf(endpointPlacedPart, fuelrig::barrel)), nullptr);
    EXPECT_EQ(world.endpointItem(endpointOf(endpointRemoteFiller, fuelrig::filler)), nullptr);
    EXPECT_EQ(world.endpointItem(endpointOf(endpointHotbarSlot, 7)), nullptr);
    // The number is that of the dropped can but the tag is a different one. The tag has to be
    // checked, or ids of other things could reach loose items with the same number.
    EXPECT_EQ(world.endpointItem(endpointOf(endpointWorldItem, 0, 0, (uint64_t{2} << 60) | vessels::droppedCan)),
              nullptr);
}

}  // namespace
}  // namespace korvale
