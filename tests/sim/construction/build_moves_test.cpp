/*
 * Checks the three steps of rearranging builds: grabbing a part so that it and its neighbours form
 * a movable build, moving that build to a new pose, and attaching it to another build or to the
 * jeep. Parts, storage regions and radio beacons name their owner by an assembly id or a jeep flag
 * and keep positions in that owner's frame. A change of owner must therefore rewrite the stored
 * positions while the world positions stay put. Refusals leave the world equal to a copy taken
 * just before the call.
 */
#include "sim/construction/build_moves.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "tests/support/building_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Stands in for a coordinate that is not finite; it compares unequal to itself, so range checks
// have to reject it explicitly.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Vehicle id 0 seats the rider in the jeep, other ids in the build of that number.
SeatOccupancy riderIn(int32_t vehicleId)
{
    SeatOccupancy rider;
    rider.characterId = 2;
    rider.assemblyId = vehicleId;
    rider.partId = 1;
    return rider;
}

// The build must exist, since the lookup is dereferenced directly. The result refers to the
// world's own record, so writes change the fixture.
Assembly& buildOf(World& world, int32_t id)
{
    return *world.findAssembly(id);
}

// Positions come out in the order of the world's part list. Comparing two results index by index
// relies on the operation in between neither reordering nor dropping parts.
std::vector<Vec3> partWorldPositions(const World& world)
{
    std::vector<Vec3> positions;
    for (const Part& part : world.parts) {
        positions.push_back(world.partWorldPosition(part));
    }
    return positions;
}

// ---- grabbing

TEST(GrabBuild, RefusesAndChangesNothing)
{
    // Rows build their own world because they start from different fixtures.
    struct Case {
        const char* name;
        std::function<World()> make;
        int32_t partId;
        const char* sentence;
    };
    const Case cases[] = {
        {"no such part", twoBuildsWorld, 99, "No building part selected."},
        {"someone rides the build",
         [] {
             World w = twoBuildsWorld();
             w.seatOccupants.push_back(riderIn(buildrig::carried));
             return w;
         },
         2, "Everyone must leave this vehicle before it can be grabbed."},
        {"someone rides the jeep",
         [] {
             World w = jeepRollBarWorld();
             w.seatOccupants.push_back(riderIn(0));
             return w;
         },
         rollbarrig::rollBar, "Everyone must leave this vehicle before it can be grabbed."},
        {"build record gone",
         [] {
             World w = twoBuildsWorld();
             // The part now names build 55, which has no record, so the refusal concerns the
             // missing build rather than a missing part.
             w.findPart(3)->assemblyId = 55;
             return w;
         },
         3, "Missing assembly."},
        {"hitched itself",
         [] {
             World w = twoBuildsWorld();
             buildOf(w, buildrig::carried).hitched = true;
             return w;
         },
         1, "Disconnect the towing joints before grabbing this build."},
        {"towing another",
         [] {
             World w = twoBuildsWorld();
             // A towing link is stored on the towed build, which names its tower. Grabbing the
             // tower is refused too, although its own record carries no hitch.
             buildOf(w, buildrig::target).hitched = true;
             buildOf(w, buildrig::target).towParentId = buildrig::carried;
             return w;
         },
         1, "Disconnect the towing joints before grabbing this build."},
        {"no build left to make",
         [] {
             World w = threePlanksWorld();
             // With the id counter this high no new build may be created, and grabbing a loose
             // plank would need one.
             w.nextAssemblyId = 1'000'000'000;
             return w;
         },
         plankrig::first, "Assembly limit reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = c.make();
        const World before = world;
        std::string message;
        // Zero signals failure; it can't be mistaken for a build, because parts with assembly id 0
        // are loose.
        EXPECT_EQ(world.grabBuild(c.partId, message), 0);
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(GrabBuild, TouchingLoosePlanksBecomeOneBuild)
{
    World world = threePlanksWorld();
    const std::vector<Vec3> before = partWorldPositions(world);
    const Vec3 grabbedAt = world.findPart(plankrig::last)->position;
    std::string message = "stale";
    const int32_t id = world.grabBuild(plankrig::last, message);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.assemblies.size(), 1u);
    // The new build's origin is the grabbed part's position, copied exactly, so the choice of part
    // decides the origin.
    expectNear(world.assemblies[0].position, grabbedAt, 0.0);
    for (const int32_t part : {plankrig::first, plankrig::middle, plankrig::last}) {
        EXPECT_EQ(world.findPart(part)->assemblyId, id);
    }
    // The plank without contact stays loose even though it lies in the same world.
    EXPECT_EQ(world.findPart(plankrig::apart)->assemblyId, 0);
    const std::vector<Vec3> after = partWorldPositions(world);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Stored positions are now relative to the new build, so equal world positions show that
        // the conversion cancels out.
        expectNear(after[i], before[i], 1e-6);
    }
}

TEST(GrabBuild, PartOfAParkedBuildStopsIt)
{
    World world = twoBuildsWorld();
    Assembly& build = buildOf(world, buildrig::target);
    build.simulated = true;
    build.falling = true;
    build.velocity = {1.0, -2.0, 0.5};
    build.angularVelocity = {0.0, 0.3, 0.0};
    build.speed = 2.5f;
    build.groundedWheels = 3;
    // Copying the world after it is set moving and resetting just five fields makes the final
    // comparison strict: the three grounded wheels and everything else must come through
    // unchanged.
    World expected = world;
    Assembly& stopped = buildOf(expected, buildrig::target);
    stopped.simulated = false;
    stopped.falling = false;
    stopped.velocity = {};
    stopped.angularVelocity = {};
    stopped.speed = 0.0f;
    std::string message;
    // The part already belongs to a build, so that build's id is returned and no new one is made.
    EXPECT_EQ(world.grabBuild(3, message), buildrig::target);
    EXPECT_TRUE(world == expected);
}

TEST(GrabBuild, JeepRollBarLeavesWithWhatTouchesIt)
{
    World world = jeepRollBarWorld();
    const std::vector<Vec3> before = partWorldPositions(world);
    const Vec3 radioBefore = world.radioBeaconPosition(world.beacons[0]);
    const Vec3 crateBefore = world.storagePointToWorld(world.storages[0], world.storages[0].minCorner);
    std::string message;
    const int32_t id = world.grabBuild(rollbarrig::rollBar, message);
    ASSERT_EQ(id, 1) << message;
    // The first recorded position is that of the roll bar, which becomes the new build's origin.
    expectNear(world.assemblies[0].position, before[0], 0.0);

    // The roll bar and the strut trade the jeep flag for the new build id. A part must drop the
    // flag when it gains the id, because the two name different frames for its position.
    for (const int32_t part : {rollbarrig::rollBar, rollbarrig::strut}) {
        EXPECT_EQ(world.findPart(part)->assemblyId, id);
        EXPECT_FALSE(world.findPart(part)->onJeep);
    }
    // Contact decides what leaves: the bumper stays on the jeep, and the loose block stays loose.
    EXPECT_TRUE(world.findPart(rollbarrig::bumper)->onJeep);
    EXPECT_EQ(world.findPart(rollbarrig::looseBlock)->assemblyId, 0);
    EXPECT_FALSE(world.findPart(rollbarrig::looseBlock)->onJeep);
    EXPECT_EQ(world.storages[0].assemblyId, id);
    EXPECT_FALSE(world.storages[0].onJeep);
    EXPECT_TRUE(world.storages[1].onJeep);
    EXPECT_EQ(world.beacons[0].assemblyId, id);
    // The beacon changes owner but keeps the strut as its support.
    EXPECT_EQ(world.beacons[0].supportPartId, rollbarrig::strut);

    const std::vector<Vec3> after = partWorldPositions(world);
    for (std::size_t i = 0; i < after.size(); ++i) {
        expectNear(after[i], before[i], 1e-5);
    }
    expectNear(world.radioBeaconPosition(world.beacons[0]), radioBefore, 1e-5);
    // Storage corners are kept in the owner's frame as well, so the crate's corner has to be
    // converted along with the parts.
    expectNear(world.storagePointToWorld(world.storages[0], world.storages[0].minCorner), crateBefore, 1e-5);
}

// ---- moving

TEST(MoveBuild, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        int32_t assemblyId;
        Vec3 position;
        float yaw;
        const char* sentence;
    };
    const Vec3 spot{30.0, 2.0, 30.0};
    // The rows cover a missing id, towing in either direction, riders, a pose that is not finite
    // or is out of range, and a build whose parts reach too far from its origin. A part at 64.5
    // breaks the 64 m radius.
    const Case cases[] = {
        {"no id", [](World&) {}, 0, spot, 0.0f, "Assembly no longer exists."},
        {"gone", [](World&) {}, 9, spot, 0.0f, "Assembly no longer exists."},
        {"hitched", [](World& w) { buildOf(w, 1).hitched = true; }, 1, spot, 0.0f,
         "Disconnect the towing joints before moving this build."},
        {"towing",
         [](World& w) {
             buildOf(w, 2).hitched = true;
             buildOf(w, 2).towParentId = 1;
         },
         1, spot, 0.0f, "Disconnect the towing joints before moving this build."},
        {"occupied", [](World& w) { w.seatOccupants.push_back(riderIn(1)); }, 1, spot, 0.0f,
         "Everyone must leave this vehicle before it can be moved."},
        {"position not finite", [](World&) {}, 1, {nan, 2.0, 0.0}, 0.0f, "Invalid assembly pose."},
        {"too high", [](World&) {}, 1, {0.0, 10'001.0, 0.0}, 0.0f, "Invalid assembly pose."},
        {"angle not finite", [](World&) {}, 1, spot, std::numeric_limits<float>::infinity(), "Invalid assembly pose."},
        {"part 64.5 m out", [](World& w) { w.findPart(2)->position = {0.0, 0.0, 64.5}; }, 1, spot, 0.0f,
         "This assembly exceeds the 64 m placement radius."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoBuildsWorld();
        c.change(world);
        // Taken after the row's change, so the change itself does not count as a difference.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.moveBuild(c.assemblyId, message, c.yaw, 0.0f, 0.0f, c.position));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(MoveBuild, StoresReducedAnglesAndStops)
{
    World world = twoBuildsWorld();
    // Just inside the 64 m radius, so the move must still be accepted.
    world.findPart(2)->position = {0.0, 0.0, 63.9};
    Assembly& build = buildOf(world, 1);
    build.simulated = true;
    build.falling = true;
    build.velocity = {3.0, 0.0, 0.0};
    build.speed = 3.0f;
    build.groundedWheels = 2;
    build.settled = true;
    std::string message = "stale";
    // The angles are passed as yaw, pitch and roll, ahead of the position.
    ASSERT_TRUE(world.moveBuild(1, message, 4.0f, -7.0f, 0.5f, {30.0, 2.0, 30.0})) << message;
    EXPECT_EQ(message, "");
    const Assembly& moved = buildOf(world, 1);
    expectNear(moved.position, {30.0, 2.0, 30.0}, 0.0);
    // Angles are brought back by one full turn: 4.0 becomes about -2.283 and -7.0 becomes about
    // -0.717, while 0.5 is already in range and stays as it is.
    EXPECT_FLOAT_EQ(moved.yaw, 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(moved.pitch, -7.0f + 6.2831855f);
    EXPECT_EQ(moved.roll, 0.5f);
    EXPECT_FALSE(moved.simulated);
    EXPECT_FALSE(moved.falling);
    expectNear(moved.velocity, {}, 0.0);
    EXPECT_EQ(moved.speed, 0.0f);
    // Moving stops the motion but leaves the wheel contact count and the settled flag alone.
    EXPECT_EQ(moved.groundedWheels, 2u);
    EXPECT_TRUE(moved.settled);
}

// ---- attaching

struct AttachCall {
    // The defaults describe a join that works once the point is set to the seam: build 1 onto part
    // 3 of the other build. A row changes just what its refusal needs.
    int32_t assemblyId = buildrig::carried;
    int32_t target = 3;
    // When set, the jeep is the target and the part id above no longer matters: the default target
    // touches the build, yet a jeep that is far away is still refused.
    bool toJeep = false;
    // Zero names no particular member. A positive id must belong to the carried build and must
    // itself touch the target.
    int32_t member = 0;
    Vec3 point;
    bool pivot = true;
};

// A point on the seam between plank 1 and plank 3.
Vec3 seam(const World& world)
{
    // Half a plank's 0.375 width along world x, which reaches the edge as long as plank 1 is not
    // turned.
    return world.partWorldPosition(*world.findPart(1)) + Vec3{0.1875, 0.0, 0.0};
}

// Carries build 1 (moved onto the jeep's deck) to the jeep.
void onJeepDeck(World& world)
{
    Assembly& build = buildOf(world, buildrig::carried);
    build.position = world.jeepPointToWorld({0.0, 1.0, 0.0});
    // Matching the jeep's heading lines the build's axes up with it, so a part placed far along
    // the build's z also lies far along the jeep's.
    build.yaw = world.jeepYaw;
}

TEST(AttachBuild, RefusesInCheckOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(World&, AttachCall&)> change;
        const char* sentence;
    };
    // Riders in the carried build, the target build or the jeep lead to the same sentence.
    const char* const occupied = "Everyone must leave these vehicles before making a rigid connection.";
    const Case cases[] = {
        {"no jeep",
         [](World& w, AttachCall& c) {
             w.jeepPresent = false;
             c.toJeep = true;
         },
         "There is no jeep chassis to attach to."},
        {"no build", [](World&, AttachCall& c) { c.assemblyId = 7; }, "Assembly no longer exists."},
        {"hitched", [](World& w, AttachCall&) { buildOf(w, 1).hitched = true; },
         "Disconnect the towing joints before making a rigid connection."},
        {"attach point not finite", [](World&, AttachCall& c) { c.point.y = nan; }, "Invalid attachment point."},
        {"attach point too high", [](World&, AttachCall& c) { c.point.y = 10'000.5; }, "Invalid attachment point."},
        {"member of another build", [](World&, AttachCall& c) { c.member = 3; },
         "The selected attachment member does not belong to this assembly."},
        {"no target", [](World&, AttachCall& c) { c.target = 0; },
         "Select a building part or the jeep as the target."},
        {"own part", [](World&, AttachCall& c) { c.target = 2; }, "An assembly cannot attach to itself."},
        {"carried build occupied", [](World& w, AttachCall&) { w.seatOccupants.push_back(riderIn(1)); }, occupied},
        {"target build occupied", [](World& w, AttachCall&) { w.seatOccupants.push_back(riderIn(2)); }, occupied},
        {"jeep occupied",
         [](World& w, AttachCall& c) {
             w.seatOccupants.push_back(riderIn(0));
             c.toJeep = true;
         },
         occupied},
        {"target hitched", [](World& w, AttachCall&) { buildOf(w, 2).hitched = true; },
         "Disconnect the target's towing joints before making a rigid connection."},
        {"target apart", [](World& w, AttachCall&) { buildOf(w, 2).position.x += 1.0; },
         "Bring the assembly into contact with the attachment target."},
        {"member apart",
         [](World& w, AttachCall& c) {
             // Plank 1 still touches the target, but the chosen member has been moved away, and
             // its contact is the one that counts.
             w.findPart(2)->position.z = 2.5;
             c.member = 2;
         },
         "Bring the assembly into contact with the attachment target."},
        {"far from the jeep", [](World&, AttachCall& c) { c.toJeep = true; },
         "Bring the assembly into contact with the attachment target."},
        {"cargo regions overlap",
         [](World& w, AttachCall&) {
             // Copies the carried crate's region, gives it to the target build and shifts it back
             // by one plank width, 0.375. The two regions belong to different builds until the
             // join, which would leave them overlapping in one frame.
             Storage region = w.storages[0];
             region.id = 2;
             region.assemblyId = buildrig::target;
             region.parentPartId = 0;
             region.minCorner = region.minCorner - Vec3{0.375, 0.0, 0.0};
             region.maxCorner = region.maxCorner - Vec3{0.375, 0.0, 0.0};
             w.storages.push_back(region);
             w.nextStorageId = 3;
         },
         "The joined cargo regions would overlap. Move the build or its storage region before attaching."},
        {"part 21 m from the jeep",
         [](World& w, AttachCall& c) {
             // Resting on the deck satisfies the contact check, so the refusal comes from the part
             // at 21 m, past the 20 m limit.
             onJeepDeck(w);
             w.findPart(2)->position = {0.0, 0.0, 21.0};
             c.toJeep = true;
         },
         "This build extends beyond the jeep's 20 m attachment bounds."},
        {"cargo beyond the jeep's bounds",
         [](World& w, AttachCall& c) {
             onJeepDeck(w);
             // The region runs from 19.75 to 20.25. Starting inside the limit is not enough; its
             // far corner must fit too.
             w.storages[0].minCorner.z = 19.75;
             w.storages[0].maxCorner.z = 20.25;
             c.toJeep = true;
         },
         "This build's cargo extends beyond the jeep's attachment bounds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoBuildsWorld();
        AttachCall call;
        // The seam is set before the row's change, so that a row can replace one coordinate with a
        // bad value.
        call.point = seam(world);
        c.change(world, call);
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.attachBuild(call.assemblyId, call.target, call.toJeep, message, call.member, call.point,
                                       call.pivot));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(AttachBuild, JoinsTheTargetBuildWhereItStands)
{
    World world = twoBuildsWorld();
    const std::vector<Vec3> before = partWorldPositions(world);
    const Vec3 radioBefore = world.radioBeaconPosition(world.beacons[0]);
    const Vec3 point = seam(world);
    std::string message = "stale";
    ASSERT_TRUE(world.attachBuild(buildrig::carried, 3, false, message, 1, point, false)) << message;
    EXPECT_EQ(message, "");
    // The carried build's record goes away and the target's id survives, so an id kept from before
    // the join no longer finds anything.
    EXPECT_EQ(world.assemblyById(buildrig::carried), nullptr);
    ASSERT_EQ(world.assemblies.size(), 1u);
    for (const Part& part : world.parts) {
        EXPECT_EQ(part.assemblyId, buildrig::target);
    }
    const Part& root = *world.findPart(1);
    // Joining hooks the chosen member under the target part. Links inside the carried build stay
    // as they were, so plank 2 still hangs from plank 1.
    EXPECT_EQ(root.parentPartId, 3);
    EXPECT_FALSE(root.onRotatingFace);
    // The attach point is stored in the target build's frame; turning it back into world space
    // must give the point passed in.
    expectNear(world.assemblyPointToWorld(false, buildrig::target, root.attachPoint), point, 1e-6);
    EXPECT_EQ(world.findPart(2)->parentPartId, 1);
    EXPECT_EQ(world.storages[0].assemblyId, buildrig::target);
    // Cargo and beacon take the new build id but keep the parts they were fixed to.
    EXPECT_EQ(world.storages[0].parentPartId, 2);
    EXPECT_EQ(world.beacons[0].assemblyId, buildrig::target);
    EXPECT_EQ(world.beacons[0].supportPartId, 2);
    const std::vector<Vec3> after = partWorldPositions(world);
    for (std::size_t i = 0; i < after.size(); ++i) {
        expectNear(after[i], before[i], 1e-5);
    }
    expectNear(world.radioBeaconPosition(world.beacons[0]), radioBefore, 1e-5);
}

TEST(AttachBuild, HangsFromATurnedBearingWithoutMoving)
{
    World world = twoBuildsWorld();
    Part& bearing = *world.findPart(3);
    bearing.kind = kindValue(PartKind::Bearing);
    // The bearing is already turned by 0.6 when the positions are recorded. Parts hung from its
    // turning face get that turn applied on top of their stored pose, so the join has to take it
    // out first or the planks would jump.
    bearing.turnAngle = 0.6f;
    const std::vector<Vec3> before = partWorldPositions(world);
    std::string message;
    ASSERT_TRUE(world.attachBuild(buildrig::carried, 3, false, message, 0, seam(world), true)) << message;
    const std::vector<Vec3> after = partWorldPositions(world);
    for (std::size_t i = 0; i < after.size(); ++i) {
        expectNear(after[i], before[i], 1e-5);
    }
    // Stored poses no longer carry the turn: the hanging plank is stored turned back.
    EXPECT_GT(std::fabs(world.findPart(2)->position.x), 0.5);
}

TEST(AttachBuild, LooseTargetBecomesABuildFirst)
{
    World world = twoBuildsWorld();
    Part& loose = *world.findPart(3);
    // Must come before the assembly id is cleared, because the conversion to world space still
    // needs the build's frame. Afterwards the stored value is itself the world position.
    loose.position = world.partWorldPosition(loose);
    loose.assemblyId = 0;
    // Drops the emptied target build, which is the last record.
    world.assemblies.pop_back();
    std::string message;
    ASSERT_TRUE(world.attachBuild(buildrig::carried, 3, false, message, 0, seam(world), true)) << message;
    ASSERT_EQ(world.assemblies.size(), 1u);
    // The loose plank is first made into a build with the next free id, 3. Build 1 then merges
    // into it, and the dropped id 2 is not used again.
    EXPECT_EQ(world.assemblies[0].id, 3);
    for (const Part& part : world.parts) {
        EXPECT_EQ(part.assemblyId, 3);
    }
}

TEST(AttachBuild, JoinsTheJeep)
{
    World world = twoBuildsWorld();
    onJeepDeck(world);
    const std::vector<Vec3> before = partWorldPositions(world);
    std::string message;
    // The point is given in world space, 0.9 above the jeep's origin, and target 0 is allowed
    // because the jeep flag is set.
    ASSERT_TRUE(world.attachBuild(buildrig::carried, 0, true, message, 0, world.jeepPointToWorld({0.0, 0.9, 0.0}),
                                  true))
        << message;
    EXPECT_EQ(world.assemblyById(buildrig::carried), nullptr);
    const Part& root = *world.findPart(1);
    EXPECT_TRUE(root.onJeep);
    // Membership of the jeep is a flag with assembly id 0 and no parent part, so the flag is what
    // tells such a part from a loose one.
    EXPECT_EQ(root.assemblyId, 0);
    EXPECT_EQ(root.parentPartId, 0);
    // Stored in the jeep's own frame, so the point returns to the local values it was built from.
    expectNear(root.attachPoint, {0.0, 0.9, 0.0}, 1e-5);
    EXPECT_TRUE(world.findPart(2)->onJeep);
    EXPECT_TRUE(world.storages[0].onJeep);
    EXPECT_TRUE(world.beacons[0].onJeep);
    const std::vector<Vec3> after = partWorldPositions(world);
    for (std::size_t i = 0; i < after.size(); ++i) {
        expectNear(after[i], before[i], 1e-5);
    }
}

}  // namespace
}  // namespace korvale
