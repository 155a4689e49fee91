/*
 * Exercises World::placePart from both sides: the offers it must refuse and the form in which it
 * stores those it accepts. The tests build a world, offer parts through that one call and read the
 * outcome from the return value, the message and the world's lists. A refusal must leave the world
 * equal to a copy taken just before the call. An accepted part gets its id from the world's
 * counter, and a loose part or loose support also brings a new build into being, while a part that
 * names an existing build or the jeep joins that frame.
 */
#include "sim/construction/part_placement.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "tests/support/building_worlds.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// NaN compares false with any number, so a range check written as "below the minimum or above the
// maximum" lets it through. The rows that use it make sure placePart tests for it separately.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A plank offered on open ground beside the two builds.
Part plankOnGround(const World& world)
{
    return groundPart(world, kindValue(PartKind::WeatheredPlank), openGroundX - 6.0, openGroundZ);
}

// The sentence matters as much as the refusal, because it shows which check stopped the offer. A
// new check placed ahead of the others can change the sentence for rows that used to reach a later
// one.
TEST(PlacePart, RefusesInCheckOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(World&, Part&, int32_t&)> change;
        const char* sentence;
    };
    // Fields a kind has no use for must hold their neutral value, not just any valid one. A charge
    // of 99.5 would suit a battery but is refused on a plank, and a single shell or a little water
    // is refused there too.
    const Case cases[] = {
        {"charge of a plank", [](World&, Part& p, int32_t&) { p.batteryCharge = 99.5f; }, "Invalid battery charge."},
        {"battery charge not finite",
         [](World&, Part& p, int32_t&) {
             p.kind = kindValue(PartKind::Battery45Ah);
             p.batteryCharge = nan;
         },
         "Invalid battery charge."},
        {"water in a plank", [](World&, Part& p, int32_t&) { p.contents.water = 1.0f; },
         "Invalid container contents."},
        {"shells in a plank", [](World&, Part& p, int32_t&) { p.loadedShells = 1; }, "Invalid loaded ammunition."},
        {"six shells in a shotgun",
         [](World&, Part& p, int32_t&) {
             // A shotgun may carry shells, so this row tests the amount, while the plank above
             // fails with a single one.
             p.kind = kindValue(PartKind::PumpShotgun);
             p.loadedShells = 6;
         },
         "Invalid loaded ammunition."},
        {"paint on a plank", [](World&, Part& p, int32_t&) { p.finish.weatherSeed = 7; }, "Invalid part bodywork."},
        {"wear without weathering",
         [](World&, Part& p, int32_t&) {
             // A hood may carry a finish, unlike the plank above. The refusal comes from wear
             // being set while weatherSeed is left alone.
             p.kind = kindValue(PartKind::Hood);
             p.finish.wearA = 0.5f;
         },
         "Invalid part bodywork."},
        {"water bottle", [](World&, Part& p, int32_t&) { p.kind = kindValue(PartKind::WaterBottle); },
         "Food and water can be dropped or consumed, not built into structures."},
        {"jerky", [](World&, Part& p, int32_t&) { p.kind = kindValue(PartKind::Jerky); },
         "Food and water can be dropped or consumed, not built into structures."},
        {"sheet crop beyond its stock",
         [](World&, Part& p, int32_t&) {
             // 10 m is within the 16 m a part may measure, so the size passes by itself and the
             // refusal has to come from the crop.
             p.kind = kindValue(PartKind::FlatMetalSheet);
             p.size = {10.0, 0.01, 1.0};
             p.finish.cropSize = {0.5, 1.0};
         },
         "Sheet crop exceeds its original stock bounds."},
        {"position not finite", [](World&, Part& p, int32_t&) { p.position.x = nan; },
         "Invalid part dimensions or placement."},
        {"too high", [](World&, Part& p, int32_t&) { p.position.y = 10'000.5; },
         "Invalid part dimensions or placement."},
        {"too far out", [](World&, Part& p, int32_t&) { p.position.z = -1'000'001.0; },
         "Invalid part dimensions or placement."},
        {"angle not finite", [](World&, Part& p, int32_t&) { p.roll = std::numeric_limits<float>::infinity(); },
         "Invalid part dimensions or placement."},
        {"5 mm thick", [](World&, Part& p, int32_t&) { p.size = {0.375, 0.005, 2.0}; },
         "Invalid part dimensions or placement."},
        {"longer than 16 m", [](World&, Part& p, int32_t&) { p.size = {0.375, 0.125, 16.5}; },
         "Invalid part dimensions or placement."},
        {"no such kind", [](World&, Part& p, int32_t&) { p.kind = partKindCount; }, "Part limit or invalid material."},
        {"negative kind", [](World&, Part& p, int32_t&) { p.kind = -1; }, "Part limit or invalid material."},
        {"id counter spent", [](World& w, Part&, int32_t&) { w.nextPartId = 1'000'000'000; },
         "Part limit or invalid material."},
        {"missing build", [](World&, Part& p, int32_t&) { p.assemblyId = 77; },
         "The target assembly is no longer present."},
        {"negative build", [](World&, Part& p, int32_t&) { p.assemblyId = -2; },
         "Invalid assembly ownership or wheel fittings."},
        {"in a build and on the jeep",
         [](World&, Part& p, int32_t&) {
             // The build exists, so the fault is the pairing: a part belongs to a build or to the
             // jeep, not to both. A build id that finds nothing, such as 77, gets a different
             // sentence.
             p.assemblyId = buildrig::target;
             p.onJeep = true;
         },
         "Invalid assembly ownership or wheel fittings."},
        {"hood placed open",
         [](World&, Part& p, int32_t&) {
             // The meaning of flags depends on the kind. The value 1 is refused on a hood being
             // placed but is stored for a lamp in StoresWhatTheKindAllows.
             p.kind = kindValue(PartKind::Hood);
             p.flags = 1;
         },
         "Invalid assembly ownership or wheel fittings."},
        {"axle fittings beyond both wheels",
         [](World&, Part& p, int32_t&) {
             // 4 sets a third bit, while an axle has two wheels to record.
             p.kind = kindValue(PartKind::TrailerAxle);
             p.flags = 4;
         },
         "Invalid assembly ownership or wheel fittings."},
        {"condition not a number", [](World&, Part& p, int32_t&) { p.condition = nan; },
         "Part condition is invalid."},
        {"worn plank", [](World&, Part& p, int32_t&) { p.condition = 99.0f; }, "Part condition is invalid."},
        {"wheel condition above 100", [](World&, Part& p, int32_t&) { p.axleWheelCondition[1] = 100.5f; },
         "Axle wheel condition is invalid."},
        {"storage link on a plank", [](World&, Part& p, int32_t&) { p.workstationStorageA = 1; },
         "Workstation storage identity is invalid."},
        {"workstation linked to a future storage",
         [](World& w, Part& p, int32_t&) {
             // nextStorageId has not been given out yet. Accepting it would tie the vise to
             // whichever storage receives that number later.
             p.kind = kindValue(PartKind::BenchVise);
             p.workstationStorageB = w.nextStorageId;
         },
         "Workstation storage identity is invalid."},
        {"tube in a dome light",
         [](World&, Part& p, int32_t&) {
             p.kind = kindValue(PartKind::DomeLight);
             p.tubeCondition[2] = 50.0f;
         },
         "Part tube slots are invalid."},
        {"troffer tube not a number",
         [](World&, Part& p, int32_t&) {
             // A troffer does take tubes, so here the value is at fault; the dome light above is
             // refused for having a tube at all.
             p.kind = kindValue(PartKind::FluorescentTroffer);
             p.tubeCondition[0] = nan;
         },
         "Part tube slots are invalid."},
        {"steer ratio 0", [](World&, Part& p, int32_t&) { p.steerRatio = 0.0f; }, "Invalid rotating part state."},
        {"bearing mode 3", [](World&, Part& p, int32_t&) { p.bearingMode = 3; }, "Invalid rotating part state."},
        {"spin beyond a half turn", [](World&, Part& p, int32_t&) { p.spinAngle = 3.2f; },
         "Invalid rotating part state."},
        {"no build left to make",
         [](World& w, Part&, int32_t&) { w.nextAssemblyId = 1'000'000'000; }, "Assembly limit reached."},
        {"support gone", [](World&, Part&, int32_t& support) { support = 999; },
         "The attachment surface is no longer present."},
        {"support out of reach", [](World&, Part&, int32_t& support) { support = 3; },
         "Move the part into contact with the attachment surface."},
        {"beyond the jeep's 20 m",
         [](World&, Part& p, int32_t&) {
             p.onJeep = true;
             p.position = {20.5, 1.0, 0.0};
         },
         "Vehicle attachments must remain within 20 m of the chassis."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each row, since some changes alter the world itself, such as its id
        // counters.
        World world = twoBuildsWorld();
        Part offered = plankOnGround(world);
        int32_t support = 0;
        c.change(world, offered, support);
        // Copied after the change, so the comparison below covers what placePart did and not what
        // the row set up.
        const World before = world;
        // Starting from old text shows that a refusal replaces the message instead of adding to
        // it.
        std::string message = "stale";
        EXPECT_FALSE(world.placePart(support, message, offered));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(PlacePart, RefusesThePartAfterTheLast)
{
    World world = yardWorld();
    for (int32_t id = 1; id <= static_cast<int32_t>(maxParts); ++id) {
        Part part = plankOnGround(world);
        part.id = id;
        // Pushed straight into the list, which skips placePart and its checks and leaves the list
        // with exactly maxParts entries.
        world.parts.push_back(part);
    }
    // The counter is moved past the ids handed out by the loop, as it would be after normal
    // placement, so the full list is what stands in the way of the next part.
    world.nextPartId = static_cast<int32_t>(maxParts) + 1;
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.placePart(0, message, plankOnGround(world)));
    EXPECT_EQ(message, "Part limit or invalid material.");
    EXPECT_TRUE(world == before);
    // A refused offer must not use up an id.
    EXPECT_EQ(world.nextPartId, static_cast<int32_t>(maxParts) + 1);
}

TEST(PlacePart, FreePartStartsItsOwnBuildAtItsPosition)
{
    World world = yardWorld();
    world.nextPartId = 40;
    world.nextAssemblyId = 9;
    Part offered = plankOnGround(world);
    // These values come from the caller and must not be trusted: the id is replaced by the
    // counter's 40, and the parent and contact point are cleared because no support is named.
    offered.id = 5;
    offered.parentPartId = 3;
    offered.attachPoint = {1.0, 2.0, 3.0};
    offered.yaw = 7.0f;
    std::string message = "stale";
    ASSERT_TRUE(world.placePart(0, message, offered));
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.parts.size(), 1u);
    ASSERT_EQ(world.assemblies.size(), 1u);
    const Part& placed = world.parts[0];
    const Assembly& build = world.assemblies[0];
    EXPECT_EQ(placed.id, 40);
    EXPECT_EQ(world.nextPartId, 41);
    EXPECT_EQ(build.id, 9);
    EXPECT_EQ(placed.assemblyId, 9);
    EXPECT_EQ(placed.parentPartId, 0);
    expectNear(placed.attachPoint, {}, 0.0);
    // The new build's origin goes exactly where the part was offered, and the part's own position
    // becomes zero. Storing the world position in both would count it twice when the frames are
    // combined.
    expectNear(build.position, offered.position, 0.0);
    expectNear(placed.position, {}, 1e-9);
    expectNear(placed.size, {0.375, 0.125, 2.0}, 0.0);
    // A yaw beyond half a turn is wrapped rather than refused: 7.0 less a full turn of 6.2831855
    // leaves about 0.7168. spinAngle is treated more strictly, since 3.2 is refused in the table
    // above.
    EXPECT_FLOAT_EQ(placed.yaw, 7.0f - 6.2831855f);
    EXPECT_NEAR(placed.yaw, 0.7168, 1e-4);
    EXPECT_FALSE(build.falling);  // it lies on the ground
}

TEST(PlacePart, StoresWhatTheKindAllows)
{
    struct Case {
        const char* name;
        int32_t kind;
        float charge;
        uint32_t flags;
        Vec3 size;
        uint32_t storedFlags;
    };
    // Acceptance can still change a value: a radar screen offered with flags 0 is stored with 1,
    // while 42 stays as it is. Kinds without a battery are offered with charge 100, their neutral
    // value. A thickness of exactly minPartExtent is allowed, so that limit is inclusive.
    const Case cases[] = {
        {"battery at 35 percent", kindValue(PartKind::Battery45Ah), 35.0f, 0u, {}, 0u},
        {"radar screen on channel 0 takes channel 1", kindValue(PartKind::RadarScreen), 100.0f, 0u, {}, 1u},
        {"radar screen keeps channel 42", kindValue(PartKind::RadarScreen), 100.0f, 42u, {}, 42u},
        {"lamp switched on", kindValue(PartKind::HangingCampLamp), 100.0f, 1u, {}, 1u},
        {"1 cm thin sheet", kindValue(PartKind::FlatMetalSheet), 100.0f, 0u, {1.0, minPartExtent, 1.0}, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = yardWorld();
        Part offered = groundPart(world, c.kind, openGroundX - 6.0, openGroundZ);
        offered.batteryCharge = c.charge;
        offered.flags = c.flags;
        offered.size = c.size;
        std::string message;
        // Has to stop the test on failure, because parts.back() below is undefined on an empty
        // list.
        ASSERT_TRUE(world.placePart(0, message, offered)) << message;
        EXPECT_EQ(world.parts.back().flags, c.storedFlags);
        EXPECT_EQ(world.parts.back().batteryCharge, c.charge);
    }
}

TEST(PlacePart, FreeSupportBecomesABuildWithItsNeighbours)
{
    World world = threePlanksWorld();
    // A copy, not the pointer: placing a part can grow the list and move its elements, and the
    // support's original position is still needed afterwards.
    const Part support = *world.findPart(plankrig::middle);
    Part offered = support;
    offered.id = 0;
    // Raised by one plank thickness, so the underside of the new plank rests on the top of the
    // middle one. The contact expected at the end lies half of that, 0.0625, above the support's
    // centre.
    offered.position.y += 0.125;  // lying on the middle plank
    offered.onRotatingFace = false;
    // Kept for later because the stored position will be relative to the new build, whose origin
    // is the support's position.
    const Vec3 worldPosition = offered.position;
    std::string message;
    ASSERT_TRUE(world.placePart(plankrig::middle, message, offered)) << message;

    ASSERT_EQ(world.assemblies.size(), 1u);
    const int32_t buildId = world.assemblies[0].id;
    expectNear(world.assemblies[0].position, support.position, 0.0);  // the grabbed support's position
    // Naming one loose plank as support draws the planks joined to it into the same build. The one
    // standing apart must stay loose with build id 0.
    for (const int32_t id : {plankrig::first, plankrig::middle, plankrig::last}) {
        EXPECT_EQ(world.findPart(id)->assemblyId, buildId);
    }
    EXPECT_EQ(world.findPart(plankrig::apart)->assemblyId, 0);
    const Part& placed = world.parts.back();
    EXPECT_EQ(placed.id, 5);
    EXPECT_EQ(placed.assemblyId, buildId);
    EXPECT_EQ(placed.parentPartId, plankrig::middle);
    EXPECT_FALSE(placed.onRotatingFace);
    // The world position must survive the move into the build's frame. That conversion can round,
    // hence 1e-6 here, where a pose stored in the frame it was offered in is compared exactly.
    expectNear(world.partWorldPosition(placed), worldPosition, 1e-6);
    // The contact lies between the two planks, in the build's frame.
    expectNear(world.assemblyPointToWorld(false, buildId, placed.attachPoint), support.position + Vec3{0.0, 0.0625, 0.0},
               1e-6);
}

TEST(PlacePart, KeepsThePoseInTheFrameItNames)
{
    World world = twoBuildsWorld();
    // The position is already in the build's frame, so it has to be stored untouched, and no third
    // build may appear. Support 0 names no surface, so no contact is asked for.
    Part inBuild = test::partOf(0, kindValue(PartKind::WeatheredPlank), buildrig::target, {0.0, 3.0, 0.0});
    std::string message;
    ASSERT_TRUE(world.placePart(0, message, inBuild)) << message;
    EXPECT_EQ(world.assemblies.size(), 2u);
    EXPECT_EQ(world.parts.back().assemblyId, buildrig::target);
    expectNear(world.parts.back().position, {0.0, 3.0, 0.0}, 0.0);

    // This point is about 28 m from the jeep's origin in a straight line and is still accepted, so
    // the 20 m limit applies to the coordinates one by one, with -20.0 itself allowed. A single x
    // of 20.5 is refused in the table above.
    Part onJeep = test::partOf(0, kindValue(PartKind::WeatheredPlank), 0, {19.5, 1.0, -20.0});
    onJeep.onJeep = true;
    ASSERT_TRUE(world.placePart(0, message, onJeep)) << message;
    EXPECT_TRUE(world.parts.back().onJeep);
    expectNear(world.parts.back().position, {19.5, 1.0, -20.0}, 0.0);
    EXPECT_EQ(world.assemblies.size(), 2u);
}

TEST(PlacePart, FreePartInTheAirFalls)
{
    World world = yardWorld();
    Part offered = plankOnGround(world);
    // Lifting the plank clear of the ground is the sole difference from the free part placed
    // earlier, whose build must not fall. With no support named, nothing holds this one up.
    offered.position.y += 2.0;
    std::string message;
    ASSERT_TRUE(world.placePart(0, message, offered));
    EXPECT_TRUE(world.assemblies.back().falling);
}

}  // namespace
}  // namespace korvale
