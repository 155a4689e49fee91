/*
 * Checks how hinged parts turn about their hinges and how their open state is stored.
 * startHingeSwing poses a part at a fraction and leaves it mid-animation, while setOpen finishes
 * the turn, updates an open bit in flags and returns openAnimation to -1; toggleHingedPart flips a
 * part found by its id. Further tests cover the legacy passes that turn parts already flagged open
 * or change coupler kinds, and the part built for the jeep's own hood. Refusals are mostly checked
 * by comparing whole parts or worlds, so a stray change to another field fails too.
 */
#include "sim/vehicles/hinged_parts.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/jeep_components.h"
#include "world/world.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

constexpr double degree = std::numbers::pi / 180.0;

Part closedPart(PartKind kind)
{
    // Part 1 of build 1 sits at the origin, so the offsets and angles read after a swing come from
    // the swing alone.
    return test::partOf(1, kindValue(kind), 1, Vec3{});
}

// The swing turns the part by its full opening angle times the fraction still to go, and an
// openAnimation of -1 counts as 0. The tailgate opens 90 degrees, so going from 0.3 to 1.0 turns
// it 0.7 * 90 = 63. The bus bonnet shows that the angle is linear in the fraction: -80 degrees at
// 1.0 and -40 at 0.5.
TEST(HingeSwing, PosesThePartAboutItsHinge)
{
    struct Case {
        const char* name;
        PartKind kind;
        float startAnimation;  // -1: at rest, closed
        float fraction;
        double yaw, pitch, roll;  // degrees after the swing
        Vec3 position;
        double positionTolerance;
    };
    const double any = 1.0;  // position not checked beyond a metre
    // Axis and sign depend on the kind. The two doors use opposite yaw signs, and the bus bonnet
    // and boot lid pitch the opposite way to the tailgate, roadster bonnet and hood, so a sign
    // slip in one kind shows up here.
    const Case cases[] = {
        {"bus bonnet fully open", PartKind::BusBonnet, -1.0f, 1.0f, 0.0, -80.0, 0.0, {0.0, 0.544, -1.212}, 0.001},
        {"bus bonnet half open", PartKind::BusBonnet, -1.0f, 0.5f, 0.0, -40.0, 0.0, {0.0, 0.493, -0.507}, 0.001},
        {"tailgate from 0.3 turns 63 degrees", PartKind::TrailerTailgate, 0.3f, 1.0f, 0.0, 63.0, 0.0, {}, any},
        {"roadster bonnet", PartKind::RoadsterBonnet, -1.0f, 1.0f, 0.0, 70.0, 0.0, {}, any},
        {"roadster boot lid", PartKind::RoadsterBootLid, -1.0f, 1.0f, 0.0, -65.0, 0.0, {}, any},
        {"right door", PartKind::RoadsterDoor, -1.0f, 1.0f, 70.0, 0.0, 0.0, {}, any},
        {"left door", PartKind::RoadsterLeftDoor, -1.0f, 1.0f, -70.0, 0.0, 0.0, {}, any},
        {"hood", PartKind::Hood, -1.0f, 1.0f, 0.0, 70.0, 0.0, {}, any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part part = closedPart(c.kind);
        part.openAnimation = c.startAnimation;
        EXPECT_TRUE(World::startHingeSwing(part, c.fraction));
        EXPECT_NEAR(part.yaw, c.yaw * degree, 1e-5);
        EXPECT_NEAR(part.pitch, c.pitch * degree, 1e-5);
        EXPECT_NEAR(part.roll, c.roll * degree, 1e-5);
        test::expectNear(part.position, c.position, c.positionTolerance);
        // The fraction stays recorded as the animation state: even a swing to 1.0 does not put the
        // part at rest. setOpen is what brings back -1.
        EXPECT_EQ(part.openAnimation, c.fraction);
    }
}

TEST(HingeSwing, HingePointKeepsItsPlace)
{
    // A doubled hood (every extent twice the default) swings about its scaled hinge.
    Part hood = closedPart(PartKind::Hood);
    // With a position and yaw other than zero the check covers a part that is already placed. The
    // swing has to act in the part's own frame and move its origin to compensate for the turn.
    hood.position = {1.0, 2.0, 3.0};
    hood.yaw = 0.4f;
    hood.size = {3.92, 1.1127364, 2.7519998};
    // The hinge offset scales with the part. y is 0.16 at the default height of 0.556368172, so
    // the doubled height gives 0.32; z is 0.48 of the length, here about 1.321.
    const Vec3 hinge{0.0, 0.16 * hood.size.y / 0.556368172, 0.48 * hood.size.z};
    // Applies pitch first and then yaw to the hinge offset. The hinge has x = 0, so yaw merely
    // spreads z over x and z. Roll is left out, which holds as long as the part does not roll.
    auto hingeInParent = [&hinge](const Part& p) {
        const double c = std::cos(p.yaw);
        const double s = std::sin(p.yaw);
        const double y = hinge.y * std::cos(p.pitch) - hinge.z * std::sin(p.pitch);
        const double z = hinge.y * std::sin(p.pitch) + hinge.z * std::cos(p.pitch);
        return p.position + Vec3{z * s, y, z * c};
    };
    const Vec3 before = hingeInParent(hood);
    ASSERT_TRUE(World::startHingeSwing(hood, 0.6f));
    test::expectNear(hingeInParent(hood), before, 1e-6);
    EXPECT_NEAR(hood.yaw, 0.4, 1e-6);
    // 0.6 of the hood's 70 degrees, so 42. The yaw it was placed with must not take up any of the
    // turn.
    EXPECT_NEAR(hood.pitch, 0.6 * 70.0 * degree, 1e-6);
}

TEST(HingeSwing, CompartmentDoorTurnsAboutItsOwnZ)
{
    Part door = closedPart(PartKind::BusCompartmentDoor);
    ASSERT_TRUE(World::startHingeSwing(door, 1.0f));
    // Roll 100 degrees is stored as its equivalent: yaw and pitch half a turn, roll 80.
    EXPECT_NEAR(std::fabs(door.yaw), std::numbers::pi, 1e-5);
    // Half a turn is the same rotation as +pi or -pi, so the magnitude is compared and either sign
    // is accepted.
    EXPECT_NEAR(std::fabs(door.pitch), std::numbers::pi, 1e-5);
    EXPECT_NEAR(door.roll, 80.0 * degree, 1e-5);
}

// A fraction outside 0 to 1 or a kind without a hinge leaves the whole part as it was. A valid
// fraction with no turn left to make still gets recorded, so openAnimation goes from -1 to 0 while
// the result is false. The entry door keeps its position and angles, yet reports true and stores
// 1.0, so a true result does not imply that the pose moved.
TEST(HingeSwing, RefusesAndKeeps)
{
    struct Case {
        const char* name;
        PartKind kind;
        float fraction;
        bool animationSet;  // openAnimation ends at the fraction
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"above one", PartKind::BusBonnet, 1.5f, false},
        {"below zero", PartKind::BusBonnet, -0.5f, false},
        {"not a number", PartKind::BusBonnet, nan, false},
        {"infinite", PartKind::BusBonnet, inf, false},
        {"not hinged", PartKind::WeatheredPlank, 0.5f, false},
        {"already there", PartKind::BusBonnet, 0.0f, true},
        {"minus zero is zero", PartKind::BusBonnet, -0.0f, true},
        {"entry door only folds", PartKind::BusEntryDoor, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part part = closedPart(c.kind);
        part.position = {1.0, 2.0, 3.0};
        Part expected = part;
        const bool changed = World::startHingeSwing(part, c.fraction);
        if (c.kind == PartKind::BusEntryDoor) {
            EXPECT_TRUE(changed);
        } else {
            EXPECT_FALSE(changed);
        }
        if (c.animationSet) {
            expected.openAnimation = c.fraction;
        }
        EXPECT_EQ(part, expected);
    }
}

// setOpen turns the part by the share that openAnimation says is left and does not write an
// absolute angle. From rest the tailgate gets all 90 degrees. Asking again for the state it
// already has returns false and changes nothing.
TEST(HingeSetOpen, SwingsOnlyWhatIsLeft)
{
    Part settled = closedPart(PartKind::TrailerTailgate);
    ASSERT_TRUE(settled.setOpen(true));
    EXPECT_TRUE(settled.isOpen());
    EXPECT_EQ(settled.openAnimation, -1.0f);
    EXPECT_NEAR(settled.pitch, 90.0 * degree, 1e-6);
    const Part open = settled;
    EXPECT_FALSE(settled.setOpen(true));
    EXPECT_EQ(settled, open);

    // Open bit set while still swinging at 0.4: the remaining 0.6 of the turn.
    Part swinging = closedPart(PartKind::TrailerTailgate);
    // The pitch is still 0 here although openAnimation says 0.4 of the turn is done, so 0.6 * 90 =
    // 54 degrees gets added. Writing the final angle outright would give 90.
    swinging.flags = 1u;
    swinging.openAnimation = 0.4f;
    ASSERT_TRUE(swinging.setOpen(true));
    EXPECT_NEAR(swinging.pitch, 0.6 * 90.0 * degree, 1e-6);
    EXPECT_EQ(swinging.openAnimation, -1.0f);

    // Closing has to bring back the position as well as the pitch, because a swing about the hinge
    // also moves the part's origin.
    ASSERT_TRUE(settled.setOpen(false));
    EXPECT_FALSE(settled.isOpen());
    EXPECT_NEAR(settled.pitch, 0.0, 1e-6);
    test::expectNear(settled.position, Vec3{}, 1e-6);

    // A kind without a hinge must not pick up the open bit either.
    Part plank = closedPart(PartKind::WeatheredPlank);
    EXPECT_FALSE(plank.setOpen(true));
    EXPECT_EQ(plank.flags, 0u);
}

// Which bit means open depends on the kind. Bit 0 (value 1) opens the tailgate but is the
// headlights on the bus bonnet, whose open bit is bit 1 (value 2). Opening gives 1 + 2 = 3, so the
// headlight bit survives.
TEST(HingeOpenBit, BusBonnetUsesBitOne)
{
    Part bonnet = closedPart(PartKind::BusBonnet);
    bonnet.flags = 1u;  // its headlights
    EXPECT_FALSE(bonnet.isOpen());
    EXPECT_EQ(bonnet.openFraction(), 0.0f);
    ASSERT_TRUE(bonnet.setOpen(true));
    EXPECT_EQ(bonnet.flags, 3u);
    // A stored value past the end of the swing is capped at 1 when read.
    bonnet.openAnimation = 1.7f;
    EXPECT_EQ(bonnet.openFraction(), 1.0f);
}

TEST(ToggleHingedPart, OpensAndClosesTheFirstPartWithTheId)
{
    World world;
    world.parts.push_back(test::partOf(5, kindValue(PartKind::WeatheredPlank), 0, {}));
    world.parts.push_back(test::partOf(6, kindValue(PartKind::RoadsterDoor), 0, {1.0, 1.0, 1.0}));
    const World closed = world;

    ASSERT_TRUE(world.toggleHingedPart(6));
    EXPECT_TRUE(world.parts[1].isOpen());
    EXPECT_NEAR(world.parts[1].yaw, 70.0 * degree, 1e-6);
    ASSERT_TRUE(world.toggleHingedPart(6));
    EXPECT_FALSE(world.parts[1].isOpen());
    EXPECT_NEAR(world.parts[1].yaw, 0.0, 1e-6);
    test::expectNear(world.parts[1].position, closed.parts[1].position, 1e-6);

    // Part 5 exists but has no hinge, and no part has id 7. Both calls return false and must leave
    // the world equal to this copy.
    const World before = world;
    EXPECT_FALSE(world.toggleHingedPart(5));
    EXPECT_FALSE(world.toggleHingedPart(7));
    EXPECT_TRUE(world == before);
}

// Both passes act on parts whose open bit is set and leave the shut ones alone. The door pass
// turns an open entry door by -90 degrees of yaw. The lid pass adds 140 degrees, twice the 70
// degree opening, to both open bonnets: -70 becomes 70, and 0 becomes 140.
TEST(LegacyFixUps, TurnBusDoorsAndRoadsterLids)
{
    World world;
    Part door = test::partOf(1, kindValue(PartKind::BusEntryDoor), 0, {});
    door.flags = 1u;
    Part shutDoor = test::partOf(2, kindValue(PartKind::BusEntryDoor), 0, {});
    Part bonnetBackwards = test::partOf(3, kindValue(PartKind::RoadsterBonnet), 0, {});
    bonnetBackwards.pitch = static_cast<float>(-70.0 * degree);
    bonnetBackwards.flags = 1u;
    Part bonnetFlat = test::partOf(4, kindValue(PartKind::RoadsterBonnet), 0, {});
    bonnetFlat.flags = 1u;
    Part lidShut = test::partOf(5, kindValue(PartKind::RoadsterBootLid), 0, {});
    world.parts = {door, shutDoor, bonnetBackwards, bonnetFlat, lidShut};

    world.fixLegacyOpenBusDoors();
    EXPECT_NEAR(world.parts[0].yaw, -90.0 * degree, 1e-6);
    EXPECT_EQ(world.parts[0].flags, 1u);
    EXPECT_EQ(world.parts[1], shutDoor);

    world.fixLegacyOpenRoadsterLids();
    EXPECT_NEAR(world.parts[2].pitch, 70.0 * degree, 1e-5);
    EXPECT_NEAR(world.parts[3].pitch, 140.0 * degree, 1e-5);
    EXPECT_TRUE(world.parts[2].isOpen());
    EXPECT_EQ(world.parts[2].openAnimation, -1.0f);
    EXPECT_EQ(world.parts[4], lidShut);
}

// A trailer build (id 1) whose bed carries part 2 where the prefab trailer has its
// ball hitch; shape the coupler with the callback.
World couplerWorld(void (*shape)(World&, Part&))
{
    World world;
    Assembly trailer;
    trailer.id = 1;
    world.assemblies.push_back(trailer);
    Part bed = test::partOf(1, kindValue(PartKind::TrailerBed), 1, {0.0, 0.6, 0.0});
    // With the bed at height 0.6 this puts the coupler at (0, 0.25, 2.25). This place, the half
    // turn and the size below are what mark it as a ball hitch; a row that alters one of them and
    // adds no link keeps the kind.
    Part coupler = test::partOf(2, kindValue(PartKind::TrailerCoupler), 1, bed.position + Vec3{0.0, -0.35, 2.25});
    coupler.parentPartId = 1;
    coupler.yaw = std::numbers::pi_v<float>;
    coupler.size = {0.3, 0.25, 0.5};
    world.parts = {bed, coupler};
    if (shape != nullptr) {
        // The callback gets a reference into world.parts, so it must not add parts: growing the
        // vector could leave the reference dangling. Adding to world.assemblies does not affect
        // it.
        shape(world, world.parts[1]);
    }
    return world;
}

// Links decide before shape. A coupler by which its own trailer hangs stays a coupler even with
// the prefab shape, while a part named as the ball of a hitched build becomes a ball even at
// another size. Without links the place, size and heading must match, and 2 mm of height is
// already too far.
TEST(LegacyFixUps, CouplerShapedLikeTheBallHitchBecomesOne)
{
    struct Case {
        const char* name;
        void (*shape)(World&, Part&);
        int32_t kind;
    };
    const int32_t ball = kindValue(PartKind::BallHitch);
    const int32_t coupler = kindValue(PartKind::TrailerCoupler);
    const Case cases[] = {
        {"prefab place and shape", nullptr, ball},
        {"2 mm higher", [](World&, Part& p) { p.position.y += 0.002; }, coupler},
        {"on the jeep", [](World&, Part& p) { p.onJeep = true; }, coupler},
        {"another size", [](World&, Part& p) { p.size = {0.3, 0.25, 0.6}; }, coupler},
        {"facing the bed's way", [](World&, Part& p) { p.yaw = 0.0f; }, coupler},
        {"the trailer hangs by it",
         [](World& w, Part&) {
             w.assemblies[0].hitched = true;
             w.assemblies[0].couplerPartId = 2;
         },
         coupler},
        {"a hitched build hangs on it",
         [](World& w, Part& p) {
             p.size = {0.4, 0.4, 0.4};
             Assembly towed;
             towed.id = 2;
             towed.hitched = true;
             towed.towParentId = 1;
             towed.hitchBallPartId = 2;
             w.assemblies.push_back(towed);
         },
         ball},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = couplerWorld(c.shape);
        World expected = world;
        // The kind is the one field allowed to change; the rest of the world, links included, must
        // stay equal.
        expected.parts[1].kind = c.kind;
        world.fixLegacyCouplerLinks();
        EXPECT_TRUE(world == expected);
    }
}

// At rest the bonnet flag decides between 0 and 70 degrees. Once an animation value is set that
// value decides, so 0.25 gives 0.25 * 70 = 17.5 degrees even though the bonnet is flagged open.
TEST(JeepHoodAsPart, FollowsTheBonnetState)
{
    World world;
    Part closed = world.jeepHoodAsPart();
    EXPECT_EQ(closed.id, -1);
    EXPECT_EQ(closed.kind, kindValue(PartKind::Hood));
    EXPECT_TRUE(closed.onJeep);
    EXPECT_EQ(closed.position, jeepComponentOffset(7));
    EXPECT_EQ(closed.pitch, 0.0f);
    EXPECT_EQ(closed.openAnimation, -1.0f);

    // The proxy's fixed hinge (0, 0.18437, 0.525) keeps its place as it swings.
    const Vec3 hinge{0.0, 0.18437, 0.525};
    auto hingeOf = [&hinge](const Part& p) {
        return p.position + Vec3{0.0, hinge.y * std::cos(p.pitch) - hinge.z * std::sin(p.pitch),
                                 hinge.y * std::sin(p.pitch) + hinge.z * std::cos(p.pitch)};
    };
    world.jeepBonnetOpen = true;
    const Part open = world.jeepHoodAsPart();
    EXPECT_NEAR(open.pitch, 70.0 * degree, 1e-6);
    EXPECT_EQ(open.flags, 1u);
    test::expectNear(hingeOf(open), hingeOf(closed), 1e-6);

    world.jeepBonnetAnimation = 0.25f;
    const Part swinging = world.jeepHoodAsPart();
    EXPECT_NEAR(swinging.pitch, 0.25 * 70.0 * degree, 1e-6);
    EXPECT_EQ(swinging.openAnimation, 0.25f);
}

}  // namespace
}  // namespace korvale
