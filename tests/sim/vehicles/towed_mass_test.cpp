/*
 * Checks the mass a vehicle has to pull and the mass of the riders seated on a build. The tests
 * share a small convoy in which id 0 stands for the jeep, and cargoMass(n) sums what is hitched
 * behind n without n's own load. Several checks compare totals taken before and after one
 * addition, so whatever was already aboard cancels out.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/construction/part_geometry.h"
#include "sim/vehicles/towed_mass.h"
#include "world/item.h"
#include "world/world.h"

namespace korvale {
namespace {

Assembly trailerBehind(int32_t id, int32_t parent, bool hitched)
{
    Assembly build;
    build.id = id;
    build.towParentId = parent;
    build.hitched = hitched;
    return build;
}

// A 2 m by 1 m corrugated sheet on a build: 14 kg whatever its thickness.
Part sheetOn(int32_t id, int32_t buildId)
{
    Part part;
    part.id = id;
    part.kind = kindValue(PartKind::CorrugatedMetalSheet);
    part.assemblyId = buildId;
    part.size = Vec3{1.0, 0.3, 2.0};
    return part;
}

// The jeep tows A (id 1), which tows B (id 2); C (id 3) is parked, unhitched, behind.
World convoyWorld()
{
    World world;
    world.assemblies = {trailerBehind(1, 0, true), trailerBehind(2, 1, true), trailerBehind(3, 0, false)};
    world.nextAssemblyId = 4;
    world.parts = {sheetOn(1, 1), sheetOn(2, 2), sheetOn(3, 3)};
    // The crate on B supplies the 6 kg in the expected totals.
    Storage crate;
    crate.id = 1;
    crate.assemblyId = 2;
    world.storages.push_back(crate);
    world.nextPartId = 4;
    return world;
}

TEST(ItemRecordMass, WeighsSheetsByAreaAndOthersByVolume)
{
    EXPECT_FLOAT_EQ(itemRecordMass(itemFromPart(sheetOn(1, 1))), 14.0f);
    ItemRecord plank;
    plank.kind = kindValue(ItemKind::WeatheredPlank);
    plank.count = 1;
    // The plain plank carries no measurements yet must weigh as much as one with the standard size
    // filled in. Doubling sizeX and taking three gives 2 * 3 = 6 times that mass.
    const ItemRecord standard = itemMeasurements(plank);
    ItemRecord doubled = standard;
    doubled.sizeX *= 2.0f;
    doubled.count = 3;
    EXPECT_FLOAT_EQ(itemRecordMass(doubled), 6.0f * itemRecordMass(plank));
    EXPECT_EQ(itemRecordMass(ItemRecord{}), 0.0f);
}

// From the jeep the walk finds A's sheet, B's sheet and the crate, 34 kg; from A it finds only B,
// 14 + 6 = 20 kg. C also names parent 0, but being unhitched it counts for nothing.
TEST(CargoMass, CountsWholeTowingChainsBehindTheVehicle)
{
    const World world = convoyWorld();
    EXPECT_FLOAT_EQ(world.cargoMass(0), 14.0f + 14.0f + 6.0f);
    EXPECT_FLOAT_EQ(world.jeepCargoMass(), world.cargoMass(0));
    EXPECT_FLOAT_EQ(world.cargoMass(1), 20.0f);
    EXPECT_FLOAT_EQ(world.cargoMass(2), 0.0f);
    EXPECT_FLOAT_EQ(world.cargoMass(3), 0.0f);
    EXPECT_TRUE(world.hasTrailerHitchedTo(0));
    EXPECT_TRUE(world.hasTrailerHitchedTo(1));
    EXPECT_FALSE(world.hasTrailerHitchedTo(2));
    EXPECT_FALSE(world.hasTrailerHitchedTo(3));
}

// Neither chain leads back to the jeep, so its cargo is zero. Asking for id 9 still gives 34 kg,
// because the walk matches parent ids and needs no build with that id.
TEST(CargoMass, EndsWalksOnBrokenChains)
{
    World world = convoyWorld();
    world.assemblies[0].towParentId = 2;  // A and B tow each other
    EXPECT_FLOAT_EQ(world.cargoMass(0), 0.0f);
    world.assemblies[0].towParentId = 9;  // a towing parent that does not exist
    EXPECT_FLOAT_EQ(world.cargoMass(0), 0.0f);
    EXPECT_FLOAT_EQ(world.cargoMass(9), 14.0f + 14.0f + 6.0f);
}

TEST(CargoMass, AddsAxleWheelsCargoAndRiders)
{
    World world = convoyWorld();
    const float before = world.cargoMass(0);
    Part axle;
    axle.id = 4;
    axle.kind = kindValue(PartKind::TrailerAxle);
    axle.assemblyId = 2;
    world.parts.push_back(axle);
    const float bareAxle = world.cargoMass(0) - before;
    world.parts.back().flags = 3u;
    world.parts.back().axleWheelCondition = {0.0f, 100.0f};
    EXPECT_NEAR(world.cargoMass(0) - before - bareAxle, 36.0f, 1e-3f);

    const float loaded = world.cargoMass(0);
    LooseItem cargo;
    cargo.id = 1;
    // Part 2 is the sheet on B, so an item resting on it adds its mass to B's chain.
    cargo.carrierPartId = 2;
    cargo.item = itemFromPart(sheetOn(0, 0));
    world.looseItems.push_back(cargo);
    EXPECT_NEAR(world.cargoMass(0) - loaded, 14.0f, 1e-3f);

    // Riders on usable seats count, each (part, slot) once, clamped to 1..300 kg.
    Part bench;
    bench.id = 5;
    bench.kind = kindValue(PartKind::BusBench);
    bench.assemblyId = 2;
    world.parts.push_back(bench);
    const float seated = world.cargoMass(0);
    // Rider 8 repeats slot 0 and is skipped, rider 9 is clamped from 500 to 300 kg, and neither
    // slot 2 nor the missing part 99 counts: 80 + 300 = 380 kg.
    world.seatOccupants = {SeatOccupancy{7, 2, 5, false, 80.0f, 0}, SeatOccupancy{8, 2, 5, false, 90.0f, 0},
                           SeatOccupancy{9, 2, 5, false, 500.0f, 1}, SeatOccupancy{10, 2, 5, false, 80.0f, 2},
                           SeatOccupancy{11, 2, 99, false, 80.0f, 0}};
    EXPECT_FLOAT_EQ(world.riderMass(2), 380.0f);
    world.inPassengerSeat = true;
    world.seatAssemblyId = 2;
    world.seatPartId = 5;
    world.seatSlot = 1;  // already held by another rider
    EXPECT_FLOAT_EQ(world.riderMass(2), 380.0f);
    // Only the 80 kg rider in slot 0 stays, which frees slot 1 for the local player's 72 kg.
    world.seatOccupants.resize(1);
    EXPECT_FLOAT_EQ(world.riderMass(2), 80.0f + 72.0f);
    EXPECT_NEAR(world.cargoMass(0) - seated, 152.0f, 1e-3f);
}

TEST(RiderMass, CountsTheJeepsOwnSeatsWhileInstalled)
{
    World world;
    world.jeepComponentMask = maxJeepComponentMask;
    world.inDriverSeat = true;
    EXPECT_FLOAT_EQ(world.riderMass(0), 72.0f);
    // With this component at zero condition the driver no longer counts, while the rider added
    // next, on part -1 of build 0, still does.
    world.jeepComponentCondition[5] = 0.0f;
    EXPECT_FLOAT_EQ(world.riderMass(0), 0.0f);
    world.seatOccupants = {SeatOccupancy{3, 0, -1, false, 60.0f, 0}};
    EXPECT_FLOAT_EQ(world.riderMass(0), 60.0f);
    world.jeepPresent = false;
    EXPECT_FLOAT_EQ(world.riderMass(0), 0.0f);
}

}  // namespace
}  // namespace korvale
