/*
 * Checks how doors, lids and the jeep's hood swing over time, what holds them up, what they carry
 * along and how two snapshots of a swing are blended. A toggle changes the open flag at once and
 * starts a fraction between 0 and 1; calls to stepMovableParts then move the fraction towards the
 * end that the flag names, and a negative value means rest. Tests about blocking place a body in
 * the way and read the fraction after enough steps for a free swing. The last tests blend between
 * two Worlds and check which parts count as the same mounting.
 */
#include "sim/mechanics/hinge_animation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "sim/collision/posture.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/seats.h"
#include "tests/support/hinge_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

constexpr float tick = 1.0f / 60.0f;
// Passing this empty list leaves the World's own player and seat occupants as the bodies that can
// stop a swing.
const std::vector<MovableOccupant> fromWorld;

// Returns a reference into the World's parts, so the tests can watch later steps through it. The
// id must exist, because the expectation records a failure without leaving the function.
Part& partById(World& world, int32_t id)
{
    Part* part = world.findPart(id);
    EXPECT_NE(part, nullptr);
    return *part;
}

// Ticks of 1/60 s until the part rests; -1 after ten seconds.
int32_t ticksUntilRest(World& world, int32_t partId)
{
    // 600 ticks of 1/60 s make the ten seconds. The World is stepped before the test for rest, so
    // the result counts the step that finished the swing.
    for (int32_t n = 1; n <= 600; ++n) {
        world.stepMovableParts(fromWorld, tick);
        if (partById(world, partId).openAnimation < 0.0f) {
            return n;
        }
    }
    return -1;
}

TEST(HingeAnimation, OpensOverItsSwingTimeAndReversesFromWhereItIs)
{
    World world = hingeWorld();
    ASSERT_TRUE(world.toggleOpenablePart(hingerig::door));
    const Part& door = partById(world, hingerig::door);
    // The flag already says open while the fraction is still 0: it names where the door is going,
    // not where it is.
    EXPECT_TRUE(door.isOpen());
    EXPECT_EQ(door.openAnimation, 0.0f);
    const int32_t ticks = ticksUntilRest(world, hingerig::door);
    // 0.55 s times 60 is 33 ticks. One tick either way is allowed because the fraction is a sum of
    // rounded float steps.
    EXPECT_NEAR(ticks, 33, 1);  // 0.55 s
    EXPECT_EQ(door.openAnimation, -1.0f);
    EXPECT_EQ(door.openFraction(), 1.0f);

    World closing = hingeWorld();
    ASSERT_TRUE(closing.toggleOpenablePart(hingerig::door));
    // Twelve ticks are 0.2 s, so the door has covered 0.2 / 0.55, about 0.36 of its swing.
    // Reversing must keep that fraction, and the way back then takes the same twelve ticks and not
    // a full 33.
    for (int32_t n = 0; n < 12; ++n) {
        closing.stepMovableParts(fromWorld, tick);
    }
    ASSERT_TRUE(closing.toggleOpenablePart(hingerig::door));
    const Part& reversed = partById(closing, hingerig::door);
    EXPECT_FALSE(reversed.isOpen());
    EXPECT_NEAR(reversed.openAnimation, 0.2f / 0.55f, 1e-4);
    EXPECT_NEAR(ticksUntilRest(closing, hingerig::door), 12, 1);
    EXPECT_EQ(reversed.openFraction(), 0.0f);
    // Back at rest closed, the door stands exactly where it started.
    const Part start = hingeWorld().parts[0];
    test::expectNear(reversed.position, start.position, 1e-6);
    EXPECT_NEAR(reversed.yaw, start.yaw, 1e-6);
}

TEST(HingeAnimation, SwingTimesByKind)
{
    struct Case {
        PartKind kind;
        float seconds;
    };
    // The expected ticks are the seconds times 60: 144 for the soft top, 51 for the bus bonnet, 39
    // for the entry door and 33 for the rest.
    const Case cases[] = {
        {PartKind::RoadsterSoftTop, 2.4f},  {PartKind::BusBonnet, 0.85f},     {PartKind::BusEntryDoor, 0.65f},
        {PartKind::TrailerTailgate, 0.55f}, {PartKind::RoadsterLeftDoor, 0.55f}, {PartKind::Hood, 0.55f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindValue(c.kind));
        EXPECT_EQ(hingedPartMotionSeconds(kindValue(c.kind)), c.seconds);
        World world = lonePartWorld(c.kind);
        ASSERT_TRUE(world.toggleOpenablePart(1));
        EXPECT_NEAR(ticksUntilRest(world, 1), std::round(c.seconds * 60.0f), 1);
        EXPECT_EQ(world.parts[0].openFraction(), 1.0f);
    }
    // A plank is not a hinged part, yet asking for its time still gives 0.55 s as the fallback.
    EXPECT_EQ(hingedPartMotionSeconds(kindValue(PartKind::WeatheredPlank)), 0.55f);
}

TEST(HingeAnimation, LongStepsAreCutAndBadStepsIgnored)
{
    World started = lonePartWorld(PartKind::RoadsterSoftTop);
    ASSERT_TRUE(started.toggleOpenablePart(1));

    // Both Worlds are copies of one start, so equality after steps of 0.3 and 0.25 s shows that
    // the time above 0.25 s is dropped.
    World longStep = started;
    longStep.stepMovableParts(fromWorld, 0.3f);
    World cut = started;
    cut.stepMovableParts(fromWorld, 0.25f);
    EXPECT_TRUE(longStep == cut);
    // Sixteen substeps of 0.25 / 16 s, added one by one in single precision.
    float expected = 0.0f;
    for (int32_t n = 0; n < 16; ++n) {
        // One substep is 0.015625 s, which moves the fraction by at most 0.015625 / 2.4, about
        // 0.0065, and sixteen of them reach about 0.104. The loop repeats the additions in the
        // same order and precision, which is what allows an exact comparison below.
        expected = expected + std::clamp(1.0f - expected, -(0.25f / 16.0f) / 2.4f, (0.25f / 16.0f) / 2.4f);
    }
    EXPECT_EQ(cut.parts[0].openAnimation, expected);

    // An infinite step is ignored like a zero, negative or NaN one; it is not cut down to 0.25 s
    // as a long finite step is.
    for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(dt);
        World world = started;
        world.stepMovableParts(fromWorld, dt);
        EXPECT_TRUE(world == started);
    }
}

TEST(HingeAnimation, StandingPlayerStopsTheDoorUntilHeStepsAway)
{
    World world = hingeWorld();
    world.playerPosition = doorPathSpot(world);
    ASSERT_TRUE(world.toggleOpenablePart(hingerig::door));
    // Sixty ticks are a full second, well beyond the 33 that a free swing needs. A door still in
    // mid swing afterwards must have been held.
    for (int32_t n = 0; n < 60; ++n) {
        world.stepMovableParts(fromWorld, tick);
    }
    const Part& door = partById(world, hingerig::door);
    EXPECT_GT(door.openAnimation, 0.25f);  // swung until it met him
    EXPECT_LT(door.openAnimation, 0.5f);   // and waits there
    const MovableOccupant player{world.playerPosition, 0, 0, 0, 0, false};
    // The door has to stop at the player's surface, so no more than 0.2 mm of overlap is allowed.
    EXPECT_LT(occupantPenetration(world, partWorldBoxes(world, door), player), 0.0002);

    // There is no second toggle. The door is still meant to open, so it must carry on by itself
    // once the way is clear.
    world.playerPosition = world.playerPosition + Vec3{3.0, 0.0, 0.0};
    EXPECT_GT(ticksUntilRest(world, hingerig::door), 0);
    EXPECT_EQ(door.openFraction(), 1.0f);
}

TEST(HingeAnimation, OccupantAlreadyOverlappedAndNotPushedFurtherDoesNotStopIt)
{
    World world = hingeWorld();
    // Inside the car against the closed door: it overlaps him and swings away from him.
    world.playerPosition = world.assemblies[0].position + Vec3{0.6, 0.0, -0.2};
    const MovableOccupant player{world.playerPosition, 0, 0, 0, 0, false};
    // Confirms that the overlap really exists at the start. Without it the swing below would
    // succeed for lack of any contact and prove nothing.
    ASSERT_GT(occupantPenetration(world, partWorldBoxes(world, world.parts[0]), player), 0.01);
    ASSERT_TRUE(world.toggleOpenablePart(hingerig::door));
    // The usual 33 ticks mean that the door was not held even briefly. What counts is whether a
    // step pushes deeper into the body, not whether the two overlap.
    EXPECT_NEAR(ticksUntilRest(world, hingerig::door), 33, 1);
}

TEST(HingeAnimation, FoldingPartsSwingWithSomeoneSeatedAtThem)
{
    // Each stands where its vehicle puts it beside or over a seated rider: the entry
    // door's leaves fold inside its frame at the rider, and the soft top hangs over the
    // driver's seat as on the roadster (0.31 m across, 0.71 m above the seat point,
    // 0.1 m ahead of it).
    struct Case {
        PartKind kind;
        Vec3 fromSeatPoint;
    };
    for (const Case c : {Case{PartKind::BusEntryDoor, Vec3{}}, Case{PartKind::RoadsterSoftTop, Vec3{0.31, 0.71, -0.1}}}) {
        SCOPED_TRACE(kindValue(c.kind));
        World world = lonePartWorld(c.kind);
        world.jeepPresent = true;
        // The jeep gets its full set of components so that it has a seat to ask for; the seat's
        // pose then gives the place for both the rider and the part.
        world.jeepComponentMask = maxJeepComponentMask;
        const SeatPose seat = world.seatPose(0, 0, 0);
        ASSERT_TRUE(seat.valid);
        world.parts[0].position = seat.seatPosition + c.fromSeatPoint;
        const std::vector<MovableOccupant> rider{{seat.seatPosition, 4, 0, 0, 0, true}};
        ASSERT_TRUE(world.toggleOpenablePart(1));
        bool rested = false;
        // 200 ticks leave room for the slower of the two, the soft top, which needs about 144.
        for (int32_t n = 0; n < 200 && !rested; ++n) {
            world.stepMovableParts(rider, tick);
            rested = world.parts[0].openAnimation < 0.0f;
        }
        EXPECT_TRUE(rested);
        EXPECT_EQ(world.parts[0].openFraction(), 1.0f);
    }
}

TEST(HingeAnimation, CarriesWhatHangsOnTheLidWithPivot)
{
    using namespace hingerig;
    World world = hingeWorld();
    const World before = world;
    ASSERT_TRUE(world.toggleOpenablePart(bootLid));
    ASSERT_GT(ticksUntilRest(world, bootLid), 0);
    const Part& lid = partById(world, bootLid);
    const Part& lidBefore = before.parts[1];
    // The open lid is turned by -65 degrees, about -1.134 radians.
    EXPECT_NEAR(lid.pitch, -65.0 * std::numbers::pi / 180.0, 1e-5);

    // Everything carried keeps its place relative to the lid and turns with it.
    for (int32_t id : {pivotPlank, chainPlank}) {
        SCOPED_TRACE(id);
        const Part& moved = partById(world, id);
        const Part& was = *before.findPart(id);
        // The three checks belong together: the part has moved, its distance from the lid is the
        // same as before, and it has taken on the lid's pitch. A part left behind would fail the
        // first, and one that was shifted without turning would fail the last.
        EXPECT_GT(length(moved.position - was.position), 0.05);
        EXPECT_NEAR(length(moved.position - lid.position), length(was.position - lidBefore.position), 1e-6);
        EXPECT_NEAR(moved.pitch, lid.pitch, 1e-5);
    }
    EXPECT_TRUE(partById(world, loosePlank) == *before.findPart(loosePlank));

    const Storage& storage = world.storages[0];
    const Storage& storageWas = before.storages[0];
    // The corners keep the box's unturned size, and the turn is held in pitch. Rotating the two
    // corners themselves would change their difference and so distort the box.
    test::expectNear(storage.maxCorner - storage.minCorner, storageWas.maxCorner - storageWas.minCorner, 1e-12);
    EXPECT_NEAR(storage.pitch, lid.pitch, 1e-5);
    const Vec3 centre = (storage.minCorner + storage.maxCorner) * 0.5;
    const Vec3 centreWas = (storageWas.minCorner + storageWas.maxCorner) * 0.5;
    EXPECT_NEAR(length(centre - lid.position), length(centreWas - lidBefore.position), 1e-6);

    const RadioBeacon& radio = world.beacons[0];
    EXPECT_GT(length(radio.position - before.beacons[0].position), 0.02);
    EXPECT_NEAR(radio.pitch, lid.pitch, 1e-5);
}

TEST(HingeAnimation, ToggleRefusalsChangeNothing)
{
    struct Case {
        const char* name;
        void (*prepare)(World&);
        bool (*toggle)(World&);
    };
    // The rows cover two sorts of refusal: nothing there to swing, and nothing to change. Clearing
    // bit 7 of the mask, value 128, takes the hood off the jeep. The last two rows ask for the
    // state that already holds, which must return false and start no swing.
    const Case cases[] = {
        {"no such part", [](World&) {}, [](World& w) { return w.toggleOpenablePart(99); }},
        {"not hinged", [](World&) {}, [](World& w) { return w.toggleOpenablePart(hingerig::pivotPlank); }},
        {"hood not installed", [](World& w) { w.jeepComponentMask &= ~(1u << 7); },
         [](World& w) { return w.toggleJeepHood(); }},
        {"no jeep", [](World& w) { w.jeepPresent = false; }, [](World& w) { return w.toggleJeepHood(); }},
        {"hood already closed", [](World&) {}, [](World& w) { return w.setJeepHoodOpen(false); }},
        {"door already open", [](World& w) { w.parts[0].setOpen(true); },
         [](World& w) { return w.parts[0].setOpenAnimated(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = hingeWorld();
        c.prepare(world);
        // Copied after prepare, so the comparison shows changes made by the toggle and not those
        // made to set up the row.
        const World before = world;
        EXPECT_FALSE(c.toggle(world));
        EXPECT_TRUE(world == before);
    }
}

TEST(HingeAnimation, JeepHoodSwingsAndItsBoxFollows)
{
    World world = hingeWorld();
    const WorldBoxSet closed = partWorldBoxes(world, world.jeepHoodAsPart());
    ASSERT_TRUE(world.toggleJeepHood());
    EXPECT_TRUE(world.jeepBonnetOpen);
    EXPECT_EQ(world.jeepBonnetAnimation, 0.0f);
    // Fifteen ticks are 0.25 s, so the fraction should be 0.25 / 0.55, about 0.45.
    for (int32_t n = 0; n < 15; ++n) {
        world.stepMovableParts(fromWorld, tick);
    }
    EXPECT_NEAR(world.jeepBonnetAnimation, 0.25f / 0.55f, 1e-4);
    const WorldBoxSet halfway = partWorldBoxes(world, world.jeepHoodAsPart());
    ASSERT_EQ(halfway.boxes.size(), 1u);
    EXPECT_GT(length(halfway.boxes[0].centre - closed.boxes[0].centre), 0.05);
    // A dot product below 0.99 means that the axis has turned by more than about 8 degrees, so the
    // box must swing and not just shift.
    EXPECT_LT(dot(halfway.boxes[0].axisZ, closed.boxes[0].axisZ), 0.99);

    // Reversed in mid swing it closes from where it is.
    ASSERT_TRUE(world.toggleJeepHood());
    EXPECT_NEAR(world.jeepBonnetAnimation, 0.25f / 0.55f, 1e-4);
    // Fifteen ticks should undo the fifteen above, and one more is allowed for rounding in the
    // sums.
    for (int32_t n = 0; n < 16; ++n) {
        world.stepMovableParts(fromWorld, tick);
    }
    EXPECT_EQ(world.jeepBonnetAnimation, -1.0f);
    // The comparison is exact, so the resting box must come from the closed pose itself and keep
    // no rounding error from the swing.
    EXPECT_TRUE(partWorldBoxes(world, world.jeepHoodAsPart()) == closed);
}

TEST(HingeAnimation, JeepHoodWaitsForSomeoneUnderIt)
{
    World world = hingeWorld();
    world.jeepBonnetOpen = true;
    // The closed boxes come from a copy with the flag reset, which leaves the hood of the World
    // under test open.
    const WorldBoxSet closed = [&world] {
        World shut = world;
        shut.jeepBonnetOpen = false;
        return partWorldBoxes(shut, shut.jeepHoodAsPart());
    }();
    // A standing player whose head is where the closed hood would be.
    const double height = bodyHeightForPosture(0);
    // The feet go below the hood's middle by the body height less 0.28, or less 0.45 of the height
    // for a very small body. With a height of 1.8 m, for example, 0.45 times that is 0.81, so 0.28
    // applies and the feet are 1.52 m down.
    world.playerPosition = closed.boxes[0].centre - Vec3{0.0, height - std::min(0.45 * height, 0.28), 0.0};
    ASSERT_TRUE(world.toggleJeepHood());
    for (int32_t n = 0; n < 60; ++n) {
        world.stepMovableParts(fromWorld, tick);
    }
    // Closing runs from 1 towards 0. A fraction still above 0.2 after a second shows the hood held
    // on its way down, while the flag already says closed.
    EXPECT_GT(world.jeepBonnetAnimation, 0.2f);
    EXPECT_FALSE(world.jeepBonnetOpen);

    world.playerPosition = world.playerPosition + Vec3{0.0, 0.0, 30.0};
    for (int32_t n = 0; n < 40; ++n) {
        world.stepMovableParts(fromWorld, tick);
    }
    EXPECT_EQ(world.jeepBonnetAnimation, -1.0f);
}

TEST(HingeAnimation, OtherSeatedPlayersCountOnceAndTheActingPlayerNotTwice)
{
    struct Case {
        int32_t characterId;
        bool stops;
    };
    // Character 0 is the acting player, whose body is already counted from the player position.
    // His seat entry must be skipped, or he would block the door a second time from the seat.
    // Character 7 is someone else and must stop it.
    for (const Case c : {Case{7, true}, Case{0, false}}) {
        SCOPED_TRACE(c.characterId);
        World world = lonePartWorld(PartKind::RoadsterDoor);
        world.jeepPresent = true;
        world.jeepComponentMask = maxJeepComponentMask;
        const SeatPose seat = world.seatPose(0, 0, 0);
        ASSERT_TRUE(seat.valid);
        // The rider's head stands where the door's free edge passes.
        const Vec3 head = seat.eyePoint - seat.forward * 0.075 + seat.up * 0.005;
        world.parts[0].position = head + Vec3{-0.5, 0.0, 0.1};
        world.seatOccupants.push_back(SeatOccupancy{c.characterId, 0, 0, true});
        ASSERT_TRUE(world.toggleOpenablePart(1));
        for (int32_t n = 0; n < 60; ++n) {
            world.stepMovableParts(fromWorld, tick);
        }
        // A fraction of 0 or more after one second means that the door is still waiting; a
        // negative one means that it finished its swing.
        EXPECT_EQ(world.parts[0].openAnimation >= 0.0f, c.stops);
    }
}

TEST(HingeBoxes, PenetrationOfStandingAndSeatedBodies)
{
    World world = lonePartWorld(PartKind::WeatheredPlank);
    Part plank = world.parts[0];
    plank.size = {2.0, 2.0, 0.2};  // a wall 2 m wide, 0.1 m either side of z = 0, y 0..2
    const WorldBoxSet wall = partWorldBoxes(world, plank);
    ASSERT_EQ(wall.boxes.size(), 1u);
    EXPECT_NEAR(wall.boundingRadius, std::sqrt(2.01), 1e-12);
    struct Case {
        const char* name;
        double z;        // feet of a standing body at (0, 0, z)
        double depth;
    };
    // The depth is 0.28, the body's radius, less the distance from its axis to the wall. At z =
    // 0.33 the wall's face is 0.23 away, which leaves 0.05. At the centre the distance is 0, so
    // the depth is the full 0.28 and grows no further.
    const Case cases[] = {
        {"touching", 0.38, 0.0},
        {"0.05 in", 0.33, 0.05},
        {"centred", 0.0, 0.28},
        {"far beyond reach", 10.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MovableOccupant body{{0.0, 0.0, c.z}, 0, 0, 0, 0, false};
        EXPECT_NEAR(occupantPenetration(world, wall, body), c.depth, 1e-9);
    }
    EXPECT_EQ(occupantPenetration(world, WorldBoxSet{}, MovableOccupant{}), 0.0);
    // A seated occupant whose seat does not exist has no body.
    const MovableOccupant unseated{{0.0, 0.5, 0.0}, 4, 0, 0, 0, true};
    EXPECT_EQ(occupantPenetration(world, wall, unseated), 0.0);
}

TEST(HingeCarry, FollowParentMotionIsRigid)
{
    Part parent = test::partOf(1, kindValue(PartKind::WeatheredPlank), 0, Vec3{1.0, 0.0, 0.0});
    Part turned = parent;
    // A quarter turn of yaw takes +x to -z. The child was 1 m along x from the parent at (1, 0,
    // 0), so it ends at (1, 0, -1), and its attach point, half as far out, at (1, 0, -0.5).
    turned.yaw = std::numbers::pi_v<float> / 2.0f;
    Part child = test::partOf(2, kindValue(PartKind::WeatheredPlank), 0, Vec3{2.0, 0.0, 0.0});
    child.attachPoint = {1.5, 0.0, 0.0};
    followParentMotion(child, parent, turned);
    test::expectNear(child.position, {1.0, 0.0, -1.0}, 1e-6);
    test::expectNear(child.attachPoint, {1.0, 0.0, -0.5}, 1e-6);
    EXPECT_NEAR(child.yaw, std::numbers::pi / 2.0, 1e-6);

    Part tilted = turned;
    tilted.position = {0.5, 2.0, 3.0};
    tilted.pitch = 0.4f;
    tilted.roll = -0.3f;
    Part back = child;
    // Following the parent into a pose with yaw, pitch and roll and back again must undo itself.
    // This would fail if the angles were simply added, because rotations about different axes
    // depend on their order.
    followParentMotion(back, turned, tilted);
    followParentMotion(back, tilted, turned);
    test::expectNear(back.position, child.position, 1e-6);
    EXPECT_NEAR(back.yaw, child.yaw, 1e-6);
    EXPECT_NEAR(back.pitch, child.pitch, 1e-6);
    EXPECT_NEAR(back.roll, child.roll, 1e-6);
}

TEST(HingeBlend, BlendsBetweenSnapshots)
{
    World older = hingeWorld();
    World newer = hingeWorld();
    World::startHingeSwing(older.parts[0], 0.2f);
    World::startHingeSwing(newer.parts[0], 0.6f);
    older.jeepBonnetAnimation = 0.2f;
    newer.jeepBonnetAnimation = 0.6f;
    struct Case {
        float blend;
        float fraction;
    };
    // A blend of 0.5 between 0.2 and 0.6 gives 0.4. The values 1.7 and -3 lie outside 0 to 1 and
    // are held to the nearer end, giving 0.6 and 0.2, so a swing is never carried past either
    // snapshot.
    for (const Case c : {Case{0.5f, 0.4f}, Case{1.7f, 0.6f}, Case{-3.0f, 0.2f}}) {
        SCOPED_TRACE(c.blend);
        World presented = newer;
        interpolateHingedParts(presented, older, newer, 0, c.blend);
        EXPECT_NEAR(presented.parts[0].openFraction(), c.fraction, 1e-6);
        EXPECT_NEAR(presented.jeepBonnetAnimation, c.fraction, 1e-6);
        Part expected = hingeWorld().parts[0];
        // The expected pose is made by swinging a closed door to the blended fraction. The blend
        // must follow the arc around the hinge; a straight line between the two positions would
        // cut across it.
        World::startHingeSwing(expected, presented.parts[0].openFraction());
        test::expectNear(presented.parts[0].position, expected.position, 1e-6);
        EXPECT_NEAR(presented.parts[0].yaw, expected.yaw, 1e-6);
    }
    // The held build is left as it is.
    World presented = newer;
    interpolateHingedParts(presented, older, newer, hingerig::car, 0.5f);
    EXPECT_TRUE(presented.parts == newer.parts);
}

TEST(HingeBlend, CarriesMountedThingsAndSkipsChangedMountings)
{
    using namespace hingerig;
    World older = hingeWorld();
    World newer = hingeWorld();
    ASSERT_TRUE(newer.toggleOpenablePart(bootLid));
    ASSERT_GT(ticksUntilRest(newer, bootLid), 0);
    // The presented World starts as the older one, so with a blend of 1 the lid and whatever it
    // carries must be brought all the way to the newer pose.
    World presented = older;
    interpolateHingedParts(presented, older, newer, 0, 1.0f);
    EXPECT_NEAR(presented.findPart(bootLid)->pitch, newer.findPart(bootLid)->pitch, 1e-6);
    test::expectNear(presented.findPart(pivotPlank)->position, newer.findPart(pivotPlank)->position, 1e-6);
    test::expectNear(presented.beacons[0].position, newer.beacons[0].position, 1e-6);

    // The lid of the newer snapshot sits elsewhere: not the same mounting, no blend.
    World moved = newer;
    // Half a metre of shift makes this another mounting, and the lid must stay put. The plank and
    // the beacon must stay as well, since they move only along with a lid that is blended.
    moved.findPart(bootLid)->position.x += 0.5;
    World untouched = older;
    interpolateHingedParts(untouched, older, moved, 0, 1.0f);
    EXPECT_TRUE(*untouched.findPart(bootLid) == *older.findPart(bootLid));
    EXPECT_TRUE(*untouched.findPart(pivotPlank) == *older.findPart(pivotPlank));
    EXPECT_TRUE(untouched.beacons == older.beacons);
}

TEST(HingeBlend, SameHingedPartComparesMountingNotOpening)
{
    const World world = hingeWorld();
    const Part& door = world.parts[0];
    struct Case {
        const char* name;
        void (*change)(Part&);
        bool same;
    };
    // The first row changes the door's actual position and yaw and must still match, so the
    // comparison has to work from the closed pose. A shift of 1 mm or a turn of 0.01 radians in
    // that pose is already enough to make it a different mounting.
    const Case cases[] = {
        {"swung open", [](Part& p) { World::startHingeSwing(p, 0.7f); }, true},
        {"other build", [](Part& p) { p.assemblyId = 2; }, false},
        {"other size", [](Part& p) { p.size = {0.034, 0.49, 0.9}; }, false},
        {"moved closed pose", [](Part& p) { p.position.z += 0.001; }, false},
        {"turned closed pose", [](Part& p) { p.yaw += 0.01f; }, false},
        {"pivot cleared", [](Part& p) { p.onRotatingFace = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part other = door;
        c.change(other);
        EXPECT_EQ(sameHingedPart(door, world, other, world), c.same);
    }
}

}  // namespace
}  // namespace korvale
