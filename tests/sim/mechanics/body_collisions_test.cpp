#include "sim/mechanics/body_collisions.h"

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/characters/player_input.h"
#include "sim/construction/part.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/contact_worlds.h"
#include "tests/support/world_digest.h"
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

TEST(StepVehicleAssemblies, FreePartsListedTogetherEachMeetABuildOnTheirOwn)
{
    // Two free panels one after the other in the list, each 0.05 m into a moving build
    // from another side: two contacts, each pushing the build out of its panel.
    auto make = [](bool ahead, bool beside) {
        World world = emptyContactWorld();
        const int32_t moving = addBoxBuild(world, origin, unitBox, true, true);
        world.findAssembly(moving)->velocity = {1.0, 0.0, 1.0};
        if (ahead) {
            addFreePanel(world, origin + Vec3{0.65, 0.0, 0.0}, {0.4, 1.0, 1.0});
        }
        if (beside) {
            addFreePanel(world, origin + Vec3{0.0, 0.0, 0.65}, {1.0, 1.0, 0.4});
        }
        step(world);
        return world.assemblies[0].position;
    };
    const Vec3 ahead = make(true, false);
    const Vec3 beside = make(false, true);
    const Vec3 both = make(true, true);
    EXPECT_LT(ahead.x, contactX - 0.04);
    EXPECT_LT(beside.z, contactZ - 0.04);
    EXPECT_EQ(both.x, ahead.x);
    EXPECT_EQ(both.z, beside.z);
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

// Bodies on the ground near the contact spot: a row of awake wheeled boxes and a parked
// one, free panels among them, and the jeep behind the row; velocities given along x,
// neighbours spacing metres apart (under 1 overlaps them).
World pileUpWorld(double rowSpeed, double jeepSpeed, double spacing)
{
    World world = emptyContactWorld();
    const double ground = static_cast<double>(world.groundHeight(contactX, contactZ));
    const Vec3 base{contactX, ground + 0.6, contactZ};
    for (int i = 0; i < 4; ++i) {
        const int32_t id = addBoxBuild(world, base + Vec3{spacing * i, 0.0, 0.1 * i}, unitBox, true, true);
        world.findAssembly(id)->velocity = {i % 2 == 0 ? rowSpeed : -rowSpeed, 0.0, 0.0};
    }
    addBoxBuild(world, base + Vec3{4.3, 0.1, 0.0}, {1.0, 1.2, 2.0}, false, false);
    addFreePanel(world, base + Vec3{0.5, 0.8, 0.0}, {0.6, 0.1, 0.6});
    addFreePanel(world, base + Vec3{5.4, 0.0, 0.5}, unitBox);
    world.jeepPresent = true;
    world.jeepPosition = base + Vec3{-3.5, 0.2, 0.0};
    world.jeepYaw = -1.5707964f;
    world.jeepVelocity = {jeepSpeed, 0.0, 0.0};
    world.playerPosition = base + Vec3{0.0, 0.0, 12.0};
    return world;
}

TEST(StepVehicleAssemblies, RecordedRunsRepeatToTheBit)
{
    // Digests recorded from the plain contact step over whole updates; a faster step must
    // meet the same contacts in the same order: the camp's stock at rest, the jeep driven
    // into it, builds settling onto the ground and each other, and builds and the jeep
    // driven into each other, with and without a body left out.
    struct Case {
        const char* name;
        World world;
        PlayerInput input;
        bool whole;  // whole single-player updates, else the vehicle ring alone
        std::set<int32_t> excluded;
        int frames;
        uint64_t digest;
    };
    World driven = newCampWorld();
    driven.inDriverSeat = true;
    driven.seatAssemblyId = 0;
    driven.seatPartId = 0;
    PlayerInput throttle;
    throttle.forward = 1.0f;
    throttle.steer = 0.3f;
    Case cases[] = {
        {"camp at rest", newCampWorld(), PlayerInput{}, true, {}, 60, 1871487790691748219ull},
        {"jeep driven about the camp", driven, throttle, true, {}, 240, 4489554278852233407ull},
        {"settling pile", pileUpWorld(0.0, 0.0, 0.9), PlayerInput{}, false, {}, 120, 2944597990942509528ull},
        {"driven into each other", pileUpWorld(3.0, 8.0, 1.05), PlayerInput{}, false, {}, 120, 12029236913172065486ull},
        {"one left out", pileUpWorld(3.0, 8.0, 1.05), PlayerInput{}, false, {2}, 60, 3176389254183199026ull},
    };
    constexpr float tick = 1.0f / 60.0f;
    for (Case& c : cases) {
        for (int f = 0; f < c.frames; ++f) {
            if (c.whole) {
                c.world.stepPlayerSimple(c.input, tick);
                continue;
            }
            const std::map<int32_t, Vec3> before = c.world.vehiclePositions();
            c.world.stepJeep(c.input, tick);
            c.world.stepBuildVehicles(c.input, nullptr, true, -1, tick);
            c.world.stepVehicleAssemblies(before, c.excluded);
        }
        EXPECT_EQ(worldDigest(c.world), c.digest) << c.name;
    }
}

// A step on a thread of its own starts with nothing kept from earlier steps.
void stepOnFreshThread(World& world, const std::set<int32_t>& excluded = {})
{
    std::thread([&] { step(world, excluded); }).join();
}

// Bodies around a moving wheeled build, none touching it: a free panel listed first, a
// parked build ahead of it, a third build, a free-standing chest and the jeep behind.
World keptBoundsScene()
{
    World world = emptyContactWorld();
    addFreePanel(world, origin + Vec3{-3.0, 0.0, 0.0}, {0.4, 1.0, 1.0});
    const int32_t moving = addBoxBuild(world, origin, unitBox, true, true);
    world.findAssembly(moving)->velocity = {4.0, 0.0, 1.0};
    addBoxBuild(world, origin + Vec3{0.75, 0.0, 0.0}, {0.2, 1.0, 2.4}, false, false);
    addBoxBuild(world, origin + Vec3{0.0, 0.0, 3.0}, {1.0, 1.0, 0.6}, false, true);
    std::string message;
    EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, origin + Vec3{-0.5, -0.5, -3.0},
                                 origin + Vec3{0.5, 0.5, -2.2}))
        << message;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    world.jeepPosition = origin + Vec3{0.0, -0.7, 9.0};
    world.jeepVelocity = {0.0, 0.0, -2.0};
    return world;
}

TEST(StepVehicleAssemblies, KeptBoundsAnswerAsAFreshStep)
{
    // The step keeps what it worked out of the last gathering; after any edit its world
    // must be, bit for bit, the one a step that kept nothing makes. Each edit follows a
    // step of the untouched scene on this thread, and all but the last two bring a body
    // into contact with the moving build, so a bound kept too long changes the outcome.
    struct Case {
        const char* name;
        void (*edit)(World&);
        std::set<int32_t> excluded;
        bool touches;
    };
    const Case cases[] = {
        {"nothing changed", [](World&) {}, {}, false},
        {"parked build moved", [](World& w) { w.assemblies[1].position.x -= 0.3; }, {}, true},
        {"parked build turned", [](World& w) { w.assemblies[1].yaw = 1.5707964f; }, {}, true},
        {"parked build's panel grown", [](World& w) { w.parts[3].size.x = 0.6; }, {}, true},
        {"a panel put in ahead of the rest",
         [](World& w) {
             Part panel = w.parts[0];
             panel.id = w.nextPartId++;
             panel.position = origin + Vec3{0.0, 0.0, 0.9};
             w.parts.insert(w.parts.begin(), panel);
             notePartListChanged(w);
         },
         {},
         true},
        {"the first panel taken out, the parked build moved",
         [](World& w) {
             w.parts.erase(w.parts.begin());
             notePartListChanged(w);
             w.assemblies[1].position.x -= 0.3;
         },
         {},
         true},
        {"the chest moved", [](World& w) { w.storages[0].maxCorner.z += 2.5; }, {}, true},
        {"the jeep moved", [](World& w) { w.jeepPosition.z -= 6.7; }, {}, true},
        {"the third build hitched behind, the parked one moved",
         [](World& w) {
             w.assemblies[2].hitched = true;
             w.assemblies[2].towParentId = w.assemblies[0].id;
             w.assemblies[1].position.x -= 0.3;
         },
         {},
         true},
        {"the moving build left out", [](World& w) { w.assemblies[1].position.x -= 0.3; }, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World kept = keptBoundsScene();
        step(kept);
        World untouched = keptBoundsScene();
        stepOnFreshThread(untouched);
        ASSERT_TRUE(kept == untouched);
        c.edit(kept);
        World fresh = kept;
        const World edited = kept;
        step(kept, c.excluded);
        stepOnFreshThread(fresh, c.excluded);
        EXPECT_TRUE(kept == fresh);
        EXPECT_EQ(!(kept == edited), c.touches);
    }

    // A step's pushes move the boxes it gathered; the next gathering, equal to them bit
    // for bit while nothing else moved the body, must not take the bounds from before.
    {
        World kept = keptBoundsScene();
        kept.assemblies[1].position.x -= 0.3;
        step(kept);
        World fresh = kept;
        for (World* world : {&kept, &fresh}) {
            world->assemblies[2].position.z -= 2.25;  // the third build now strikes the pushed one
        }
        const World struck = kept;
        step(kept);
        stepOnFreshThread(fresh);
        EXPECT_TRUE(kept == fresh);
        EXPECT_FALSE(kept == struck);
    }

    // Bodies driven into each other substep after substep.
    World kept = pileUpWorld(3.0, 8.0, 1.05);
    World fresh = kept;
    int touching = 0;
    for (int substep = 0; substep < 40; ++substep) {
        const std::map<int32_t, Vec3> before = kept.vehiclePositions();
        for (World* world : {&kept, &fresh}) {
            world->stepJeep(PlayerInput{}, 1.0f / 60.0f);
            world->stepBuildVehicles(PlayerInput{}, nullptr, true, -1, 1.0f / 60.0f);
        }
        kept.stepVehicleAssemblies(before, {});
        std::thread([&] { fresh.stepVehicleAssemblies(before, {}); }).join();
        ASSERT_TRUE(kept == fresh) << substep;
        touching += kept.vehicleImpacts.empty() ? 0 : 1;
    }
    EXPECT_GT(touching, 5);
}

}  // namespace
}  // namespace korvale
