/*
 * Tests a World's parking brake records: toggling them, writing and reading them as a save
 * section, and deriving them from whether the vehicles stand still. Vehicle 0 means the jeep,
 * whose record lies in the World itself; other ids are looked up among the assemblies. The section
 * tests build text with writeSection or by hand and pass it to readSection, which consumes the
 * keyword first because the section reader starts after it. Refusal tests copy the World
 * beforehand and compare it afterwards, so a partial change would fail them.
 */
#include "sim/mechanics/parking_brake.h"

#include <string>

#include <gtest/gtest.h>

#include "save/number_text.h"
#include "sim/construction/part.h"
#include "sim/mechanics/parking_brakes_section.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// The default World (jeep present) with builds 1 and 7.
World twoBuildWorld()
{
    World world;
    // Released with a count of zero, the state the toggle test counts from.
    world.jeepParkingBrake = {};
    for (const int32_t id : {1, 7}) {
        Assembly build;
        build.id = id;
        world.assemblies.push_back(build);
    }
    world.nextAssemblyId = 8;
    return world;
}

std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    writeParkingBrakesSection(out, world);
    return out.str();
}

// Reads the keyword, as the save reader does, then the section.
bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(keyword, "parking_brakes");
    return readParkingBrakesSection(in, world, message);
}

TEST(ParkingBrake, TwoTogglesApplyReleaseAndCount)
{
    for (const int32_t vehicle : {0, 7}) {
        SCOPED_TRACE(vehicle);
        World world = twoBuildWorld();
        std::string message = "stale";
        ASSERT_TRUE(world.toggleParkingBrake(vehicle, message));
        EXPECT_TRUE(message.empty());
        EXPECT_TRUE(world.isParkingBrakeSet(vehicle));
        EXPECT_EQ(world.parkingBrakeChangeCount(vehicle), 1u);
        ASSERT_TRUE(world.toggleParkingBrake(vehicle, message));
        EXPECT_FALSE(world.isParkingBrakeSet(vehicle));
        EXPECT_EQ(world.parkingBrakeChangeCount(vehicle), 2u);
        // The other vehicle must keep its released brake: 7 is checked after toggling 0, and 0
        // after toggling 7.
        EXPECT_FALSE(world.isParkingBrakeSet(vehicle == 0 ? 7 : 0));
    }
}

TEST(ParkingBrake, CounterWrapsAround)
{
    World world = twoBuildWorld();
    // The count is at the 32-bit maximum, so the next toggle takes it to 0 while the brake still
    // changes from applied to released.
    world.assemblies[1].parkingBrake = {true, 4294967295u};
    std::string message;
    ASSERT_TRUE(world.toggleParkingBrake(7, message));
    EXPECT_EQ(world.parkingBrakeChangeCount(7), 0u);
    EXPECT_FALSE(world.isParkingBrakeSet(7));
}

TEST(ParkingBrake, MissingVehiclesAreRefusedAndReadAsReleased)
{
    World jeepless = twoBuildWorld();
    jeepless.jeepPresent = false;
    // An applied record is left in place, so reading released and 0 below must come from the
    // missing jeep, not from an empty record.
    jeepless.jeepParkingBrake = {true, 3};
    struct Case {
        const char* name;
        World world;
        int32_t vehicle;
    };
    const Case cases[] = {
        {"vehicle 0 without the jeep", jeepless, 0},
        {"negative id", twoBuildWorld(), -1},
        {"unknown build", twoBuildWorld(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = c.world;
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.toggleParkingBrake(c.vehicle, message));
        EXPECT_EQ(message, "Vehicle no longer exists.");
        EXPECT_TRUE(world == before);
        EXPECT_FALSE(world.isParkingBrakeSet(c.vehicle));
        EXPECT_EQ(world.parkingBrakeChangeCount(c.vehicle), 0u);
    }
}

TEST(ParkingBrakesSection, RoundTripKeepsTheJeepRecordWithoutTheJeep)
{
    World world = twoBuildWorld();
    world.jeepPresent = false;
    world.jeepParkingBrake = {true, 5};
    world.assemblies[1].parkingBrake = {false, 4294967295u};
    const std::string text = writeSection(world);
    // The header holds revision 1 and three records; each record is id, applied flag and change
    // count. The jeep's comes first as id 0 and is written although the jeep is absent.
    EXPECT_EQ(text, "parking_brakes 1 3\n0 1 5\n1 0 0\n7 0 4294967295\n");

    World read = twoBuildWorld();
    read.jeepPresent = false;
    // Differs from the text's record for build 1, so the final comparison fails unless reading
    // overwrites it.
    read.assemblies[0].parkingBrake = {true, 9};
    std::string message = "stale";
    ASSERT_TRUE(readSection(text, read, message)) << message;
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(read == world);
}

TEST(ParkingBrakesSection, RecordsMayComeInAnyOrder)
{
    World read = twoBuildWorld();
    std::string message;
    ASSERT_TRUE(readSection("parking_brakes 1 3\n7 1 2\n0 0 4\n1 1 0\n", read, message)) << message;
    EXPECT_EQ(read.assemblies[1].parkingBrake, (ParkingBrake{true, 2}));
    EXPECT_EQ(read.jeepParkingBrake, (ParkingBrake{false, 4}));
    EXPECT_EQ(read.assemblies[0].parkingBrake, (ParkingBrake{true, 0}));
}

TEST(ParkingBrakesSection, RefusesDamagedTextAndChangesNothing)
{
    constexpr const char* incomplete = "Parking brake records are incomplete.";
    constexpr const char* malformed = "Parking brake record is malformed.";
    struct Case {
        const char* name;
        const char* text;
        const char* sentence;
    };
    // The expected count is the jeep plus two builds, 3. A wrong revision or count ends as
    // incomplete, while a bad, repeated or cut-off record ends as malformed.
    const Case cases[] = {
        {"one record too many", "parking_brakes 1 4\n0 0 0\n1 0 0\n7 0 0\n7 0 0\n", incomplete},
        {"one record too few", "parking_brakes 1 2\n0 0 0\n1 0 0\n", incomplete},
        {"revision 2", "parking_brakes 2 3\n0 0 0\n1 0 0\n7 0 0\n", incomplete},
        {"no count", "parking_brakes 1", incomplete},
        {"id 7 twice", "parking_brakes 1 3\n0 1 0\n7 0 0\n7 1 0\n", malformed},
        {"negative id", "parking_brakes 1 3\n0 0 0\n-1 0 0\n7 0 0\n", malformed},
        {"applied 2", "parking_brakes 1 3\n0 2 0\n1 0 0\n7 0 0\n", malformed},
        {"changes past 32 bits", "parking_brakes 1 3\n0 0 4294967296\n1 0 0\n7 0 0\n", malformed},
        {"cut short", "parking_brakes 1 3\n0 0 0\n1 0", malformed},
        {"missing build", "parking_brakes 1 3\n0 0 0\n1 1 0\n9 0 0\n", "Parking brake refers to a missing vehicle."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoBuildWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
        // Some texts hold good records before the bad one, such as 0 1 0 ahead of the second 7, so
        // records must not reach the World until the whole section passes.
        EXPECT_TRUE(world == before);
    }
}

TEST(SetParkingBrakesFromRest, BrakesVehiclesStandingOnTheirWheels)
{
    struct Case {
        const char* name;
        void (*change)(World&);
        bool jeepBraked;
        bool carBraked;
    };
    const Case cases[] = {
        {"both standing still", [](World&) {}, true, true},
        {"jeep with one wheel",
         [](World& w) {
             w.jeepComponentMask &= ~0b1110u;
         },
         false, true},
        {"jeep with two wheels, one of them broken",
         [](World& w) {
             // Bits 2 and 3 go, leaving two wheels; breaking the first leaves one that counts, the
             // same result as the case above.
             w.jeepComponentMask &= ~0b1100u;
             w.jeepComponentCondition[0] = 0.0f;
         },
         false, true},
        {"jeep rolling at 0.1 m/s",
         [](World& w) {
             // Velocity and speed agree here. The next case moves only vertically with jeepSpeed
             // untouched, and that is enough to keep the brake off.
             w.jeepVelocity = {0.0, 0.0, -0.1};
             w.jeepSpeed = 0.1f;
         },
         false, true},
        {"jeep settling at 0.06 m/s",
         [](World& w) { w.jeepVelocity = {0.0, -0.06, 0.0}; }, false, true},
        {"car turning on the spot",
         [](World& w) { w.assemblies[0].angularVelocity = {0.0, 0.06, 0.0}; }, true, false},
        {"car with a broken driver seat",
         [](World& w) { w.findPart(drivetrainrig::seat)->condition = 0.0f; }, true, false},
        {"car without a driver seat",
         [](World& w) { std::erase_if(w.parts, [](const Part& p) { return p.id == drivetrainrig::seat; }); },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = drivetrainRigWorld();
        world.jeepPresent = true;
        world.jeepComponentMask = maxJeepComponentMask;
        // Both records start opposite to the expected result and with non-zero counts, so the test
        // sees that the flag is written and the count returns to 0.
        world.jeepParkingBrake = {!c.jeepBraked, 6};
        world.assemblies[0].parkingBrake = {!c.carBraked, 3};
        c.change(world);
        world.setParkingBrakesFromRest();
        EXPECT_EQ(world.jeepParkingBrake, (ParkingBrake{c.jeepBraked, 0}));
        EXPECT_EQ(world.assemblies[0].parkingBrake, (ParkingBrake{c.carBraked, 0}));
        EXPECT_TRUE(world.migratedOnLoad);
    }
}

TEST(SetParkingBrakesFromRest, ReleasesAJeeplessWorldsRecord)
{
    World world = drivetrainRigWorld();
    world.jeepParkingBrake = {true, 2};
    world.setParkingBrakesFromRest();
    EXPECT_EQ(world.jeepParkingBrake, ParkingBrake{});
}

}  // namespace
}  // namespace korvale
