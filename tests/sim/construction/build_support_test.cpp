/*
 * Exercises the geometry that decides whether a build stays put or falls: a short ray against a
 * triangle, the curved shelter roof, a hanging lamp's top ring below that roof, and the height of
 * a build's lowest point. The lamp tests start from a small world in which build 1 owns lamp part
 * 1, change one condition, and then read the build's falling flag. settleAssembly judges the build
 * afresh and may set or clear the flag, while recheckAssemblySupport never catches a build that is
 * already falling. Moving the lamp, or taking the prop under it, must reach the same flag.
 */
#include "sim/construction/build_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/collision/colliders.h"
#include "sim/construction/part.h"
#include "tests/support/building_worlds.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "world/building_layout.h"
#include "world/world.h"

namespace korvale {
namespace {

// The id must name an existing build, since the lookup is dereferenced directly. Writes through
// the reference change the world's own build.
Assembly& buildOf(World& world, int32_t id)
{
    return *world.findAssembly(id);
}

// Relies on the lamp worlds giving their lamp part id 1.
const Part& lampOf(const World& world)
{
    return *world.findPart(1);
}

TEST(RayHitsFacingTriangle, ShortRaysOnFacingTriangles)
{
    const Vec3 a{0.0, 0.0, 0.0};
    const Vec3 b{0.0, 0.0, 1.0};
    const Vec3 c{1.0, 0.0, 0.0};
    const Vec3 down{0.0, -1.0, 0.0};
    struct Case {
        const char* name;
        Vec3 origin;
        Vec3 direction;
        bool hit;
    };
    // Scales (1, -0.5, 0) to length 1. From 0.01 up, this ray meets the plane after about 0.022 at
    // x 0.22, z 0.2, which is inside the triangle and within reach, so only the angle can reject
    // it.
    const double slant = 1.0 / std::sqrt(1.25);
    // Hits at 2.5 cm and misses at 6 cm place the ray's reach between the two. The edge row has x
    // + z = 1.0005, just outside the long side at x + z = 1, so it passes only through the
    // tolerance.
    const Case cases[] = {
        {"2.5 cm above, straight down", {0.2, 0.025, 0.2}, down, true},
        {"from below, straight up", {0.2, -0.025, 0.2}, {0.0, 1.0, 0.0}, true},
        {"6 cm above: beyond the ray", {0.2, 0.06, 0.2}, down, false},
        {"already past the plane", {0.2, -0.01, 0.2}, down, false},
        {"beside the triangle", {0.8, 0.025, 0.8}, down, false},
        {"on the edge, within tolerance", {0.5, 0.025, 0.5005}, down, true},
        {"too slanted to face it", {0.2, 0.01, 0.2}, {slant, -0.5 * slant, 0.0}, false},
        {"parallel", {0.2, 0.0, 0.2}, {1.0, 0.0, 0.0}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Direction comes before origin here, the reverse of the order in Case. Both are Vec3, so
        // swapping them would still compile.
        EXPECT_EQ(rayHitsFacingTriangle(k.direction, k.origin, a, b, c), k.hit);
    }
}

TEST(CampShelterRoof, GridPointsFollowTheCurve)
{
    const Vec3 corner = campShelterRoofPoint(0, 0);
    EXPECT_EQ(corner.x, -4.0);
    EXPECT_EQ(corner.z, -3.0);
    // The sine is taken in radians: sin(-16) is about 0.288, which puts the corner near 2.608,
    // well below the 2.88 in the middle.
    EXPECT_NEAR(corner.y, 2.6 + 0.027 * std::sin(-16.0), 1e-6);
    const Vec3 middle = campShelterRoofPoint(10, 8);
    EXPECT_NEAR(middle.x, 0.0, 1e-6);
    EXPECT_NEAR(middle.z, 0.0, 1e-6);
    EXPECT_NEAR(middle.y, 2.88, 1e-6);
}

TEST(HangingLampSupport, TopRingUnderTheShelterRoof)
{
    struct Case {
        const char* name;
        double x, z, gap;
        bool supported;
    };
    // A gap of 0.01 holds and 0.04 does not, so the limit lies between them. The last two rows
    // keep the 0.01 gap and only move x from 3.4 to 3.8, so the final one fails for want of roof
    // overhead and not because of distance.
    const Case cases[] = {
        {"just under the roof", 0.1, 0.05, 0.01, true},
        {"3 cm lower", 0.1, 0.05, 0.04, false},
        {"just under the roof's edge", -3.9, -2.9, 0.01, true},
        {"beside the gap", 3.4, 1.5, 0.01, true},
        {"under the gap", 3.8, 1.5, 0.01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = lampUnderRoofWorld(c.x, c.z, c.gap);
        EXPECT_EQ(world.isHangingLampSupported(lampOf(world)), c.supported);
        world.settleAssembly(1);
        EXPECT_EQ(buildOf(world, 1).falling, !c.supported);
    }
}

TEST(HangingLampSupport, OnlyFreeLampsInFreeBuildsHold)
{
    {
        SCOPED_TRACE("hangs from a parent part");
        World world = lampUnderRoofWorld(0.1, 0.05, 0.01);
        world.parts.push_back(test::partOf(2, kindValue(PartKind::WeatheredPlank), 1, {0.0, -0.5, 0.0}));
        world.parts[0].parentPartId = 2;
        EXPECT_FALSE(world.isHangingLampSupported(lampOf(world)));
    }
    {
        SCOPED_TRACE("mounted on the jeep");
        World world = lampUnderRoofWorld(0.1, 0.05, 0.01);
        Part lamp = lampOf(world);
        // The world position has to be read while the lamp still belongs to its build. Once
        // assemblyId is 0, the stored position is no longer relative to that build.
        lamp.position = world.partWorldPosition(lamp);
        lamp.assemblyId = 0;
        world.jeepPresent = true;
        world.jeepPosition = {0.0, 0.0, 0.0};
        lamp.onJeep = true;
        EXPECT_FALSE(world.isHangingLampSupported(lamp));
        lamp.onJeep = false;
        EXPECT_TRUE(world.isHangingLampSupported(lamp));  // the same lamp, loose
    }
    for (const bool hitched : {false, true}) {
        SCOPED_TRACE(hitched ? "hitched build" : "simulated build");
        World world = lampUnderRoofWorld(0.1, 0.05, 0.01);
        // Either state alone must defeat the support, although the lamp hangs at the 0.01 gap that
        // holds a free build.
        Assembly& build = buildOf(world, 1);
        (hitched ? build.hitched : build.simulated) = true;
        build.velocity = {0.0, -1.0, 0.0};
        world.settleAssembly(1);
        EXPECT_TRUE(buildOf(world, 1).falling);
        world.recheckAssemblySupport(1);
        EXPECT_TRUE(buildOf(world, 1).falling);
    }
}

TEST(HangingLampSupport, OnlyAPlacementCatchesAFallingBuild)
{
    World world = lampUnderRoofWorld(0.1, 0.05, 0.01);
    Assembly& build = buildOf(world, 1);
    build.falling = true;
    build.velocity = {0.0, -2.0, 0.0};
    build.angularVelocity = {0.1, 0.0, 0.0};
    // The lamp is close enough to hold, yet a recheck leaves a falling build falling. Only
    // settleAssembly catches it, and it then clears both velocities as well.
    world.recheckAssemblySupport(1);
    EXPECT_TRUE(buildOf(world, 1).falling);
    world.settleAssembly(1);
    EXPECT_FALSE(buildOf(world, 1).falling);
    EXPECT_EQ(buildOf(world, 1).velocity, Vec3{});
    EXPECT_EQ(buildOf(world, 1).angularVelocity, Vec3{});

    // A resting build stays up after an edit while its lamp holds, and falls once not.
    world.recheckAssemblySupport(1);
    EXPECT_FALSE(buildOf(world, 1).falling);
    // Lowering the build by 0.03 widens the gap from 0.01 to 0.04, which no longer holds.
    buildOf(world, 1).position.y -= 0.03;
    world.recheckAssemblySupport(1);
    EXPECT_TRUE(buildOf(world, 1).falling);
}

TEST(HangingLampSupport, RechecksOnlyBuildsWithinReach)
{
    // Two resting builds whose lamps no longer touch the roof.
    World world = lampUnderRoofWorld(0.1, 0.05, 0.04);
    // The second build comes from a world of its own, so it gets a correct height under another
    // part of the roof. It is renumbered to 2 before joining the first.
    const World other = lampUnderRoofWorld(-3.0, -2.0, 0.04);
    Assembly second = other.assemblies[0];
    second.id = 2;
    world.assemblies.push_back(second);
    world.parts.push_back(test::partOf(2, kindValue(PartKind::HangingCampLamp), 2, {}));
    world.nextPartId = 3;
    world.nextAssemblyId = 3;
    const Vec3 lamp = world.partWorldPosition(lampOf(world));
    // Reach: half the lamp's extent vector (0.2735 m) + radius + 0.05.
    world.recheckLampSupportsNear(0.3f, lamp + Vec3{0.6, 0.0, 0.0});
    EXPECT_TRUE(buildOf(world, 1).falling);
    EXPECT_FALSE(buildOf(world, 2).falling);

    World outOfReach = world;
    // The copy was made after build 1 fell, so its flag must be reset for the second check to show
    // anything.
    buildOf(outOfReach, 1).falling = false;
    outOfReach.recheckLampSupportsNear(0.3f, lamp + Vec3{0.65, 0.0, 0.0});
    EXPECT_FALSE(buildOf(outOfReach, 1).falling);
}

TEST(AssemblyRest, LowestPointWithinOnePointFiveCentimetres)
{
    struct Case {
        const char* name;
        double lift;
        bool falling;
    };
    const Case cases[] = {{"0.014 m up rests", 0.014, false}, {"0.016 m up falls", 0.016, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = yardWorld();
        const double x = openGroundX - 8.0;
        const double z = openGroundZ;
        Assembly build;
        build.id = 1;
        // At 0.0625 above the ground the plank's lowest point just touches, so lift is the
        // clearance that is compared with 0.015.
        build.position = {x, world.groundHeight(x, z) + 0.0625 + c.lift, z};
        build.velocity = {0.0, -3.0, 0.0};
        world.assemblies.push_back(build);
        world.parts.push_back(test::partOf(1, kindValue(PartKind::WeatheredPlank), 1, {}));
        world.updateAssemblyRest(1);
        EXPECT_EQ(world.assemblies[0].falling, c.falling);
        // The velocity is cleared in both cases, even when the build is about to fall.
        EXPECT_EQ(world.assemblies[0].velocity, Vec3{});
    }
}

TEST(HangingLampSupport, SalvagingThePropItHangsFromDropsTheBuild)
{
    World world = besidePropWorld(fuelStationBarrelId);
    Vec3 top;
    for (const WorldProp& prop : world.propsNear(3.0f, world.playerPosition)) {
        if (prop.id != fuelStationBarrelId) {
            continue;
        }
        const Vec3 above = prop.position + Vec3{0.0, 3.0, 0.0};
        // Starts at the ray's full length and keeps the smallest hit, so the topmost surface below
        // the start point wins. A negative distance means that the box was missed.
        float nearest = 10.0f;
        for (const Collider& box : world.staticCollidersNear(3.0f, prop.position)) {
            const float d = box.rayDistance(10.0f, above, {0.0, -1.0, 0.0});
            if (d >= 0.0f) {
                nearest = std::min(nearest, d);
            }
        }
        top = above - Vec3{0.0, nearest, 0.0};
    }
    // A lamp standing on the barrel by its base, 1 cm above the lid.
    Assembly build;
    build.id = 1;
    build.position = top + Vec3{0.0, 0.187, 0.0};
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    world.parts.push_back(test::partOf(1, kindValue(PartKind::HangingCampLamp), 1, {}));
    world.nextPartId = 2;
    world.settleAssembly(1);
    // The build must be at rest first, or the falling flag after the salvage would prove nothing.
    ASSERT_FALSE(buildOf(world, 1).falling);

    std::string message;
    // No support call follows, so takeProp itself has to recheck the lamps near the prop it
    // removes.
    ASSERT_TRUE(world.takeProp(fuelStationBarrelId, message)) << message;
    EXPECT_TRUE(buildOf(world, 1).falling);
}

}  // namespace
}  // namespace korvale
