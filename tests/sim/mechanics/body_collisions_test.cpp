#include "sim/mechanics/body_collisions.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "tests/support/contact_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

const Vec3 unitBox{1.0, 1.0, 1.0};
const Vec3 origin{contactX, contactY, contactZ};

void step(World& world, const std::set<int32_t>& excluded = {})
{
    world.stepVehicleAssemblies(world.vehiclePositions(), excluded);
}

TEST(StepVehicleAssemblies, NothingDynamicChangesNothing)
{
    struct Case {
        const char* name;
        World (*make)();
        std::set<int32_t> excluded;
    };
    const Case cases[] = {
        {"no colliders", emptyContactWorld, {}},
        {"free parts only",
         [] {
             World world = emptyContactWorld();
             addFreePanel(world, origin, unitBox);
             addFreePanel(world, origin + Vec3{0.5, 0.0, 0.0}, unitBox);
             return world;
         },
         {}},
        {"a parked build in free parts",
         [] {
             World world = emptyContactWorld();
             addFreePanel(world, origin, unitBox);
             addBoxBuild(world, origin + Vec3{0.5, 0.0, 0.0}, unitBox, false, false);
             return world;
         },
         {}},
        {"a moving build left out",
         [] {
             World world = emptyContactWorld();
             const int32_t moving = addBoxBuild(world, origin, unitBox, true, true);
             world.findAssembly(moving)->velocity = {4.0, 0.0, 0.0};
             addBoxBuild(world, origin + Vec3{0.5, 0.0, 0.0}, unitBox, false, false);
             return world;
         },
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = c.make();
        const World before = world;
        step(world, c.excluded);
        EXPECT_TRUE(world == before);
    }
}

TEST(StepVehicleAssemblies, ATowChainIsOneGroup)
{
    World chain = emptyContactWorld();
    const int32_t head = addBoxBuild(chain, origin, unitBox, true, true);
    chain.findAssembly(head)->velocity = {3.0, 0.0, 0.0};
    const int32_t trailer = addBoxBuild(chain, origin + Vec3{0.6, 0.0, 0.0}, unitBox, false, true);
    chain.findAssembly(trailer)->hitched = true;
    chain.findAssembly(trailer)->towParentId = head;

    World jeep = emptyContactWorld();
    jeep.jeepPresent = true;
    jeep.jeepComponentMask = maxJeepComponentMask;
    jeep.jeepPosition = origin;
    jeep.jeepVelocity = {0.0, 0.0, -3.0};
    const int32_t jeepTrailer = addBoxBuild(jeep, origin + Vec3{0.0, 1.0, 1.0}, unitBox, false, true);
    jeep.findAssembly(jeepTrailer)->hitched = true;
    jeep.findAssembly(jeepTrailer)->towParentId = 0;

    for (World* world : {&chain, &jeep}) {
        const World before = *world;
        step(*world);
        EXPECT_TRUE(*world == before);
    }
}

TEST(StepVehicleAssemblies, AParkedUnwheeledBuildTakesNoneOfTheSeparation)
{
    struct Case {
        const char* name;
        Vec3 size;
        double overlap;  // along x at the end of the substep, m
        double moved;    // along x during the substep, m
        double separation;
    };
    const Case cases[] = {
        {"overlap 0.3", unitBox, 0.3, 0.0, 0.3},
        {"overlap 3 m", {6.0, 8.0, 8.0}, 3.0, 0.0, 2.0},
        {"overlap 0.5 mm", unitBox, 0.0005, 0.0, 0.001},
        {"hit half way through the move", unitBox, 0.5, 1.0, 0.501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyContactWorld();
        const int32_t moving = addBoxBuild(world, origin, c.size, true, false);
        const int32_t parked = addBoxBuild(world, origin + Vec3{c.size.x - c.overlap, 0.0, 0.0}, c.size, false, false);
        world.findAssembly(moving)->velocity = {4.0, 0.0, 0.0};
        std::map<int32_t, Vec3> before = world.vehiclePositions();
        before[moving].x -= c.moved;
        const Assembly parkedBefore = *world.findAssembly(parked);

        world.stepVehicleAssemblies(before, {});

        const Assembly& m = *world.findAssembly(moving);
        EXPECT_NEAR(m.position.x, contactX - c.separation, 1e-6);
        EXPECT_EQ(m.position.y, contactY);
        EXPECT_NEAR(m.velocity.x, -0.16, 1e-9);  // restitution 0.04
        EXPECT_TRUE(m.simulated);
        EXPECT_TRUE(m.settled);
        EXPECT_TRUE(*world.findAssembly(parked) == parkedBefore);
        ASSERT_EQ(world.vehicleImpacts.count(moving), 1u);
        EXPECT_NEAR(world.vehicleImpacts.at(moving).linearChange.x, -4.16, 1e-9);
        EXPECT_EQ(world.vehicleImpacts.count(parked), 0u);
    }
}

TEST(StepVehicleAssemblies, TheJeepBouncesOffAParkedBuild)
{
    World world = emptyContactWorld();
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    world.jeepPosition = origin;
    world.jeepVelocity = {0.0, 0.0, -5.0};  // forward, into the block before its bumper
    world.jeepMotionValid = false;
    world.jeepOnGround = false;
    const int32_t parked = addBoxBuild(world, origin + Vec3{0.0, 0.7, -2.3}, unitBox, false, false);
    const Assembly parkedBefore = *world.findAssembly(parked);
    step(world);
    EXPECT_GT(world.jeepPosition.z, contactZ);
    EXPECT_GT(world.jeepVelocity.z, -5.0);
    EXPECT_LE(world.jeepVelocity.z, 0.2 + 1e-9);  // at most the 0.04 restitution
    EXPECT_FLOAT_EQ(world.jeepSpeed, static_cast<float>(-world.jeepVelocity.z));
    EXPECT_TRUE(world.jeepMotionValid);
    EXPECT_TRUE(world.jeepOnGround);
    EXPECT_EQ(world.vehicleImpacts.count(0), 1u);
    EXPECT_TRUE(*world.findAssembly(parked) == parkedBefore);
}

TEST(StepVehicleAssemblies, FarApartContainersAreOneGroupWithoutCostingTheGrid)
{
    // Free-standing containers all fall in one group; one of them 100 km away must
    // neither change the contact with the near one nor make the broad phase walk the
    // cells between them.
    auto make = [](bool farChest) {
        World world = emptyContactWorld();
        world.jeepPresent = true;
        world.jeepComponentMask = maxJeepComponentMask;
        world.jeepPosition = origin;
        world.jeepVelocity = {0.0, 0.0, -5.0};
        std::string message;
        EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, origin + Vec3{-0.5, 0.2, -2.6},
                                     origin + Vec3{0.5, 1.2, -1.8}))
            << message;
        if (farChest) {
            const Vec3 far{100000.0, 0.0, 100000.0};
            EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, far, far + Vec3{1.0, 1.0, 1.0}))
                << message;
        }
        return world;
    };
    World near = make(false);
    World both = make(true);
    step(near);
    step(both);
    EXPECT_GT(near.jeepPosition.z, contactZ);
    EXPECT_GT(near.jeepVelocity.z, -5.0);
    EXPECT_EQ(both.jeepPosition, near.jeepPosition);
    EXPECT_EQ(both.jeepVelocity, near.jeepVelocity);
    EXPECT_EQ(both.jeepAngularVelocity, near.jeepAngularVelocity);

    // A jeep that came 2 km in the substep sweeps over 125 cells and still meets the
    // chest at the end of its path, its bonnet about 0.17 m into it.
    World fast = make(true);
    std::map<int32_t, Vec3> before = fast.vehiclePositions();
    before[0].z += 2000.0;
    fast.stepVehicleAssemblies(before, {});
    EXPECT_GT(fast.jeepPosition.z, contactZ + 0.1);
    EXPECT_LT(fast.jeepPosition.z, contactZ + 0.3);
    EXPECT_GT(fast.jeepVelocity.z, -5.0);
}

TEST(StepVehicleAssemblies, SeparatingBodiesAreStillPushedAndFlagged)
{
    World world = emptyContactWorld();
    const int32_t rolling = addBoxBuild(world, origin, unitBox, false, true);
    const int32_t parked = addBoxBuild(world, origin + Vec3{0.0, 0.0, -0.7}, unitBox, false, false);
    world.findAssembly(rolling)->velocity = {0.0, 0.0, 2.0};  // backing away from the parked build
    step(world);
    const Assembly& r = *world.findAssembly(rolling);
    EXPECT_NEAR(r.position.z, contactZ + 0.3, 1e-6);
    EXPECT_EQ(r.velocity, (Vec3{0.0, 0.0, 2.0}));
    EXPECT_FLOAT_EQ(r.speed, -2.0f);
    EXPECT_TRUE(r.simulated);
    EXPECT_TRUE(r.settled);
    EXPECT_FALSE(world.findAssembly(parked)->settled);
    EXPECT_TRUE(world.vehicleImpacts.empty());
}

TEST(StepVehicleAssemblies, BodiesLeaveWithinTheSpeedLimits)
{
    // A 2560 kg block at 99 m/s strikes a 6 kg box at rest, square on or off its centre;
    // square on, the box would leave at about 1.04 times that.
    struct Case {
        const char* name;
        Vec3 offset;  // of the light box from the heavy one
        bool spinCapped;
    };
    const Case cases[] = {{"square on", {2.15, 0.0, 0.0}, false}, {"off centre", {2.15, 1.7, 0.3}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyContactWorld();
        const int32_t heavy = addBoxBuild(world, origin, {4.0, 4.0, 4.0}, true, false);
        world.findAssembly(heavy)->velocity = {99.0, 0.0, 0.0};
        const int32_t light = addBoxBuild(world, origin + c.offset, {0.5, 0.5, 0.5}, false, true);
        step(world);
        const Assembly& l = *world.findAssembly(light);
        const Assembly& h = *world.findAssembly(heavy);
        EXPECT_GT(l.velocity.x, 0.0);
        EXPECT_LT(h.velocity.x, 99.0);
        EXPECT_LE(length(l.velocity), maxContactSpeed + 1e-9);
        EXPECT_LE(length(h.velocity), maxContactSpeed + 1e-9);
        EXPECT_LE(length(h.angularVelocity), maxContactSpin + 1e-9);
        if (c.spinCapped) {
            EXPECT_NEAR(length(l.angularVelocity), maxContactSpin, 1e-9);
        } else {
            EXPECT_NEAR(length(l.velocity), maxContactSpeed, 1e-9);
            EXPECT_EQ(l.angularVelocity, Vec3{});
        }
    }
}

TEST(StepVehicleAssemblies, PairsResolveInKeyOrderAndSeeEarlierChanges)
{
    World world = emptyContactWorld();
    for (int i = 0; i < 3; ++i) {
        addBoxBuild(world, origin + Vec3{0.9 * i, 0.0, 0.0}, unitBox, false, true);
    }
    world.assemblies[0].velocity = {5.0, 0.0, 0.0};
    World again = world;
    step(world);
    // (1, 2) first: equal masses share 1.04 times the closing speed; then build 2,
    // now moving, strikes build 3. In the other order build 3 would stay at rest.
    EXPECT_NEAR(world.assemblies[0].velocity.x, 2.4, 1e-9);
    EXPECT_NEAR(world.assemblies[1].velocity.x, 1.248, 1e-9);
    EXPECT_NEAR(world.assemblies[2].velocity.x, 1.352, 1e-9);
    EXPECT_NEAR(world.assemblies[0].position.x, contactX - 0.05, 1e-6);
    // Separation measures from the start of the substep, where 2 and 3 overlapped by
    // 0.1 m; build 2's earlier push does not count.
    EXPECT_NEAR(world.assemblies[1].position.x, contactX + 0.9 + 0.05 - 0.05, 1e-6);
    EXPECT_NEAR(world.assemblies[2].position.x, contactX + 1.8 + 0.05, 1e-6);
    step(again);
    EXPECT_TRUE(world == again);
}

}  // namespace
}  // namespace korvale
