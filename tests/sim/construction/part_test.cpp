/*
 * Pins down the fixed rules of part records: how part kinds and item kinds map to each other,
 * default sizes, the values of a new record, the limits on stored sizes and flags, and the
 * creation and removal of assemblies. The mapping is checked at chosen points, outside its ranges,
 * and then exhaustively in both directions. The assembly tests turn on nextAssemblyId:
 * createAssembly hands out its value and advances it, and removing a build does not turn it back.
 * Refused creations are compared with a copy of the world taken beforehand.
 */
#include "sim/construction/part.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/world.h"

namespace korvale {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(PartKindItemKind, MapsBothWaysAtFixedPoints)
{
    struct Case { int32_t partKind; int32_t itemKind; };
    // The gap between the two numbers shifts where items without a part are skipped. It is 22 at
    // kinds 23 and 52 (45 and 74), and 18 at the points from kind 60 on (60 to 78, 98 to 116).
    const Case cases[] = {
        {0, 1},      // Weathered plank
        {1, 2},      // Corrugated metal sheet
        {2, 19},     // Wooden MBK
        {12, 6},     // Wheel
        {19, 15},    // Radar screen
        {20, 41},    // Bearing
        {23, 45},    // Stone fire pit: item 44 (stone) is skipped
        {52, 74},    // Ball hitch
        {53, 4},     // Wrench: the tools sit out of item order
        {55, 13},    // Scrap axe
        {57, 18},    // Assembly tool
        {58, 75},    // Machete
        {59, 76},    // Pump shotgun
        {60, 78},    // Practice dummy: item 77 (shells) is skipped
        {68, 86},    // Flat metal sheet
        {80, 98},    // Reference diesel engine
        {98, 116},   // Roadster soft top, the last of both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partKind);
        EXPECT_EQ(itemKindForPart(c.partKind), c.itemKind);
        EXPECT_EQ(partKindForItem(c.itemKind), c.partKind);
    }
}

// The two directions report failure differently. Item 0 is the empty item and can mean nothing
// found, but part kind 0 is the weathered plank, so partKindForItem needs the separate value
// noPartKind.
TEST(PartKindItemKind, OutsideValuesAndUnbuildableItems)
{
    struct Case { const char* name; int32_t value; };
    const Case partKinds[] = {
        {"one past the last", 99}, {"negative", -1}, {"lowest int", std::numeric_limits<int32_t>::min()},
        {"large", 1000},
    };
    for (const Case& c : partKinds) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemKindForPart(c.value), 0);
    }
    const Case itemKinds[] = {
        {"empty", 0}, {"one past the table", 117}, {"negative", -1},
        {"lowest int", std::numeric_limits<int32_t>::min()}, {"chest hardware", 3}, {"dry wood", 14},
        {"camp radio", 16}, {"first clothing", 29}, {"last clothing", 40}, {"stone", 44},
        {"buckshot shells", 77},
    };
    for (const Case& c : itemKinds) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partKindForItem(c.value), noPartKind);
    }
}

TEST(PartKindItemKind, TablesAreInverseBijections)
{
    // Five single items and the twelve clothing items 29 to 40 make 17 without a part. That leaves
    // 116 - 17 = 99 items for the part kinds 0 to 98, so the tables match one to one with none
    // left over.
    std::set<int32_t> unbuildable{3, 14, 16, 44, 77};
    for (int32_t clothing = 29; clothing <= 40; ++clothing) {
        unbuildable.insert(clothing);
    }
    std::set<int32_t> itemsUsed;
    for (int32_t kind = 0; kind < partKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const int32_t item = itemKindForPart(kind);
        EXPECT_GE(item, 1);
        EXPECT_LE(item, 116);
        EXPECT_EQ(unbuildable.count(item), 0u);
        // insert reports false for a value already in the set, which exposes two part kinds that
        // share an item.
        EXPECT_TRUE(itemsUsed.insert(item).second) << "item kind used twice: " << item;
        EXPECT_EQ(partKindForItem(item), kind);
    }
    for (int32_t item = 1; item <= 116; ++item) {
        SCOPED_TRACE(item);
        // Comparing the two truth values catches both errors: a buildable item without a part kind
        // and an unbuildable item that has one.
        EXPECT_EQ(partKindForItem(item) == noPartKind, unbuildable.count(item) == 1);
    }
}

TEST(PartKindDefaultSize, KindTableValues)
{
    struct Case { int32_t kind; Vec3 size; };
    // Single-precision table values widened to double, except chair, bench, filler and
    // the roadster, which are exact double constants.
    const Case cases[] = {
        {0, {0.375, 0.125, 2.0}},
        {4, {0.375, 0.375, 4.0}},
        {5, {2.5, double(0.2f), double(0.3f)}},
        {14, {double(0.66999996f), double(0.8103563f), double(0.8109345f)}},
        {16, {double(1.96f), double(0.5563682f), double(1.3759999f)}},
        {19, {double(0.39000002f), double(0.43347704f), double(0.18719283f)}},
        {31, {3.25, double(1.1f), double(10.4f)}},
        {68, {1.0, double(0.01f), 1.0}},
        {79, {double(3.16992f), double(0.98611766f), double(13.225f)}},
        {80, {0.95f, 1.05f, 1.65f}},
        {81, {0.415, 0.95, 0.6}},
        {83, {0.18, 0.18, 0.12}},
        {84, {1.393825, 0.65, 3.495675}},
        {94, {0.145, 0.5622, 0.5622}},
        {98, {1.28, 0.66, 1.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The comparison is exact, so a value stored in the wrong precision fails: double(0.2f) is
        // about 0.200000003, not 0.2.
        EXPECT_EQ(partKindDefaultSize(c.kind), c.size);
    }
    // The two precisions really differ: 0.67 is not the seat's width, 0.415f not the chair's.
    EXPECT_NE(partKindDefaultSize(14).x, 0.67);
    EXPECT_NE(partKindDefaultSize(81).x, double(0.415f));
}

TEST(PartKindDefaultSize, EveryKindMeasuresAStorableSizeAndOthersAnEighthMetre)
{
    for (int32_t kind = 0; kind < partKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const Vec3 size = partKindDefaultSize(kind);
        // Positive extents are checked separately because isValidPartSize also accepts a size of
        // all zeros.
        EXPECT_TRUE(size.x > 0.0 && size.y > 0.0 && size.z > 0.0);
        EXPECT_TRUE(isValidPartSize(size));
    }
    // Kinds outside the table get a cube of 0.125 on each side instead of zeros, so the result
    // still has a volume.
    for (const int32_t kind : {-1, 99, 1000}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(partKindDefaultSize(kind), (Vec3{0.125, 0.125, 0.125}));
    }
}

TEST(PartRecord, NewRecordHoldsTheBuilderDefaults)
{
    const Part part;
    EXPECT_EQ(part.id, 0);
    EXPECT_EQ(part.kind, kindValue(PartKind::WeatheredPlank));
    EXPECT_FALSE(part.onJeep);
    // A new record holds a zero size, not the default size of its kind, and isValidPartSize
    // accepts that.
    EXPECT_EQ(part.size, Vec3{});
    EXPECT_EQ(part.flags, 0u);
    EXPECT_EQ(part.condition, 100.0f);
    EXPECT_EQ(part.steerRatio, 0.6f);
    EXPECT_EQ(part.axleWheelCondition, (std::array<float, 2>{100.0f, 100.0f}));
    EXPECT_EQ(part.bearingMode, 1);
    // This is true from the start, so code that hangs a part on a fixed face has to clear it.
    EXPECT_TRUE(part.onRotatingFace);
    EXPECT_EQ(part.bearingMaxSpeed, 12.0f);
    EXPECT_EQ(part.bearingMaxTorque, 120.0f);
    EXPECT_EQ(part.tubeCondition, (std::array<float, 4>{-1.0f, -1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(part.finish, Finish{});
    EXPECT_EQ(part.contents, FluidMixture{});
    EXPECT_EQ(part.batteryCharge, 100.0f);
    EXPECT_EQ(part.openAnimation, -1.0f);

    const Assembly assembly;
    EXPECT_EQ(assembly.controls, VehicleControls{});
    EXPECT_EQ(assembly.parkingBrake, ParkingBrake{});
    EXPECT_FALSE(assembly.hitched || assembly.simulated || assembly.settled || assembly.falling);
}

// A size passes if all three extents are zero or if each lies between a hundredth and 16. Mixing
// the two fails, as {0.5, 0.0, 2.0} does.
TEST(PartRecord, StoredSizeChecks)
{
    struct Case { const char* name; Vec3 size; bool valid; };
    // Widened to double, 0.01f is about 0.0099999998, slightly under 0.01. It must pass while
    // 0.0099 must not, so the lower limit needs a small allowance. NaN compares false with every
    // number, so the check has to be written such that a failed comparison means refusal.
    const Case cases[] = {
        {"all zero", {0.0, 0.0, 0.0}, true},
        {"negative zero", {-0.0, 0.0, -0.0}, true},
        {"smallest", {0.01, 0.01, 0.01}, true},
        {"float measurements", {double(0.01f), double(0.01f), double(0.01f)}, true},
        {"just below a hundredth", {0.0099, 1.0, 1.0}, false},
        {"largest", {16.0, 16.0, 16.0}, true},
        {"one extent too thin", {0.005, 0.1, 1.0}, false},
        {"partly zero", {0.5, 0.0, 2.0}, false},
        {"too long", {1.0, 1.0, 16.0001}, false},
        {"negative", {-1.0, 1.0, 1.0}, false},
        {"not a number", {1.0, nan, 1.0}, false},
        {"infinite", {1.0, 1.0, inf}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidPartSize(c.size), c.valid);
    }
}

TEST(PartRecord, FlagsAllowedByKind)
{
    struct Case { int32_t kind; uint32_t flags; bool allowed; };
    // Flags are bits for kinds such as the trailer axle, where 3 sets both wheel bits and 4 would
    // be a third. For the radar screen the same field is a plain number from 0 to 99, so 99 passes
    // although it sets several bits. An unknown kind such as 200 may still hold 0.
    const Case cases[] = {
        {0, 0, true},      // every kind may hold no bits
        {0, 1, false},     // a plank has no state
        {5, 3, true},      // trailer axle: both wheels fitted
        {5, 4, false},
        {32, 2, true},     // bus bonnet: open bit is bit 1
        {32, 4, false},
        {11, 1, true},     // lights
        {27, 1, true},
        {25, 2, false},
        {16, 1, true},     // hinged parts
        {37, 1, true},
        {98, 1, true},
        {16, 2, false},
        {64, 1, true},     // the starting camp's cot
        {84, 1, true},     // roadster floor: headlights
        {87, 1, true},     // roadster right door opens ...
        {86, 1, false},    // ... its wing does not
        {12, 1, false},    // wheel
        {19, 0, true},     // radar screen channel
        {19, 99, true},
        {19, 100, false},
        {200, 0, true},
        {200, 1, false},
        {-1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " flags " << c.flags);
        EXPECT_EQ(partFlagsAllowed(c.kind, c.flags), c.allowed);
    }
}

TEST(CreateAssembly, AppendsADefaultBuildAtThePoint)
{
    World world;
    // A counter away from its start value shows that the id comes from the counter and not from
    // the length of the list.
    world.nextAssemblyId = 7;
    std::string message = "stale";
    int32_t id = 0;
    ASSERT_TRUE(createAssembly(world, id, message, Vec3{3.0, 1.5, -2.0}));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.nextAssemblyId, 8);
    ASSERT_EQ(world.assemblies.size(), 1u);
    // The expected record is a default assembly with only id and position set, so any other field
    // the call touched would show.
    Assembly expected;
    expected.id = 7;
    expected.position = Vec3{3.0, 1.5, -2.0};
    EXPECT_EQ(world.assemblies[0], expected);
}

TEST(CreateAssembly, IdsAreNeverReused)
{
    World world;
    // This default part does not belong to build 1, so it does not keep that build from being
    // removed.
    world.parts.push_back(Part{});
    std::string message;
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_TRUE(createAssembly(world, first, message, Vec3{}));
    // The counter stays at 2 after the removal, so the next build gets id 2 although the list is
    // empty again.
    world.removeAssemblyIfEmpty(first);
    ASSERT_TRUE(world.assemblies.empty());
    ASSERT_TRUE(createAssembly(world, second, message, Vec3{}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(CreateAssembly, LastIdIsHandedOut)
{
    World world;
    // The highest id is still handed out, and the counter then stands one past it at
    // 1'000'000'000. That is the value refused as spent in the next test.
    world.nextAssemblyId = maxRecordId;
    std::string message;
    int32_t id = 0;
    ASSERT_TRUE(createAssembly(world, id, message, Vec3{}));
    EXPECT_EQ(id, 999'999'999);
    EXPECT_EQ(world.nextAssemblyId, 1'000'000'000);
}

TEST(CreateAssembly, RefusesAndChangesNothing)
{
    struct Case { const char* name; std::size_t builds; int32_t counter; };
    // The full list comes with a usable counter and the bad counters with an empty list, so each
    // limit has to refuse on its own.
    const Case cases[] = {
        {"list full", maxAssemblies, 5000},
        {"counter spent", 0, 1'000'000'000},
        {"counter zero", 0, 0},
        {"counter negative", 0, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        for (std::size_t i = 0; i < c.builds; ++i) {
            Assembly assembly;
            assembly.id = static_cast<int32_t>(i) + 1;
            world.assemblies.push_back(assembly);
        }
        world.nextAssemblyId = c.counter;
        const World before = world;
        std::string message;
        // Preset so that a refused call that writes to the id would be noticed.
        int32_t id = 42;
        EXPECT_FALSE(createAssembly(world, id, message, Vec3{1.0, 2.0, 3.0}));
        EXPECT_EQ(message, "Assembly limit reached.");
        EXPECT_EQ(id, 42);
        EXPECT_TRUE(world == before);
    }
}

// Builds 1, 2 and 3; build 2 is the one under test and holds what the case gives it.
World threeBuilds()
{
    World world;
    for (int32_t id = 1; id <= 3; ++id) {
        Assembly assembly;
        assembly.id = id;
        // The x coordinate equals the first id, so a record can still be recognised after its id
        // has been changed.
        assembly.position = Vec3{double(id), 0.0, 0.0};
        world.assemblies.push_back(assembly);
    }
    world.nextAssemblyId = 4;
    return world;
}

std::vector<int32_t> buildIds(const World& world)
{
    std::vector<int32_t> ids;
    for (const Assembly& assembly : world.assemblies) {
        ids.push_back(assembly.id);
    }
    return ids;
}

// A part or a storage region holds a build, while a radio alone does not. Zero, negative and
// unknown ids leave the list as it is, and in every case the id counter stays at 4.
TEST(EraseAssemblyIfEmpty, KeepsBuildsInUseAndErasesEmptyOnes)
{
    struct Case {
        const char* name;
        int32_t eraseId;
        bool partInBuild2;
        bool storageInBuild2;
        bool radioInBuild2;
        std::vector<int32_t> remaining;
    };
    const Case cases[] = {
        {"empty build goes, order kept", 2, false, false, false, {1, 3}},
        {"a part keeps it", 2, true, false, false, {1, 2, 3}},
        {"a storage region keeps it", 2, false, true, false, {1, 2, 3}},
        {"a radio does not", 2, false, false, true, {1, 3}},
        {"zero id", 0, false, false, false, {1, 2, 3}},
        {"negative id", -2, false, false, false, {1, 2, 3}},
        {"unknown id", 9, false, false, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = threeBuilds();
        if (c.partInBuild2) {
            Part part;
            part.id = 1;
            part.assemblyId = 2;
            world.parts.push_back(part);
            // The counter moves past the id just used, so the next part would not repeat it.
            world.nextPartId = 2;
        }
        if (c.storageInBuild2) {
            Storage storage;
            storage.id = 1;
            storage.assemblyId = 2;
            world.storages.push_back(storage);
            world.nextStorageId = 2;
        }
        if (c.radioInBuild2) {
            RadioBeacon radio;
            radio.id = 1;
            radio.assemblyId = 2;
            world.beacons.push_back(radio);
            world.nextBeaconId = 2;
        }
        world.removeAssemblyIfEmpty(c.eraseId);
        EXPECT_EQ(buildIds(world), c.remaining);
        EXPECT_EQ(world.nextAssemblyId, 4);
    }
}

TEST(EraseAssemblyIfEmpty, ErasesOnlyTheFirstRecordOfARepeatedId)
{
    World world = threeBuilds();
    // The ids are now 1, 2, 2. The first 2 goes, and x = 3.0 at index 1 shows that the survivor is
    // the former third build. eraseAssembly differs here, as it erases every match.
    world.assemblies[2].id = 2;
    world.removeAssemblyIfEmpty(2);
    ASSERT_EQ(buildIds(world), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(world.assemblies[1].position.x, 3.0);
}

}  // namespace
}  // namespace korvale
