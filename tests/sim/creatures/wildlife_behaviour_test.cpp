/*
 * Steps animals through warning, biting, fleeing and blocked movement, and checks the numeric
 * state, timers and positions that result. Some tests go through stepWildlife with observers and
 * bite targets, as a whole world step; others call stepAnimalBehaviour on one animal, which takes
 * the movement step and the decision time as separate arguments. That split lets a test move an
 * animal without letting it make up its mind. A bite runs through states 9 (warning), 10 (wind-up)
 * and 11 (lunge), and damage is reported back through the bite target with the matching id.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "sim/creatures/creature_skeleton.h"
#include "sim/creatures/wildlife.h"
#include "tests/support/wildlife_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float frame = 1.0f / 60.0f;

TEST(CoyoteDefence, NarrowGapWarnsWindsUpAndBitesOnce)
{
    World world = narrowGapWorld();
    const Vec3 player = groundAt(world, wildOpenX, wildOpenZ - 1.0);
    const std::vector<WildlifeObserver> observers{observerAt(4, player)};
    std::vector<WildlifeBiteTarget> targets{biteTargetAt(4, player)};
    // The sequence below depends on the animal being cornered, so this precondition is checked
    // before any step is taken.
    EXPECT_FALSE(world.hasEscapeRoute(world.wildlife[0], player));

    std::vector<float> warnings;
    std::vector<float> windups;
    std::vector<float> bites;
    for (int tick = 1; tick <= 60 * 9; ++tick) {
        const float now = static_cast<float>(tick) * frame;
        // The state before the step is kept so that only the tick on which a state is entered is
        // recorded, not each tick spent in it.
        const int32_t before = world.wildlife[0].state;
        // Cleared before each step, so damage seen afterwards belongs to this tick and one bite is
        // not counted again.
        targets[0].biteDamage = 0.0f;
        world.stepWildlife(observers, &targets, frame);
        const int32_t state = world.wildlife[0].state;
        if (state == 9 && before != 9) {
            warnings.push_back(now);
        }
        if (state == 10 && before != 10) {
            windups.push_back(now);
        }
        if (targets[0].biteDamage > 0.0f) {
            EXPECT_EQ(targets[0].biteDamage, 8.0f);
            bites.push_back(now);
        }
    }
    ASSERT_EQ(warnings.size(), 2u);
    ASSERT_EQ(windups.size(), 2u);
    ASSERT_GE(bites.size(), 1u);
    // Timers can only expire on a tick, so the measured gaps may be off by a frame; 1.5 frames is
    // 0.025 s.
    EXPECT_NEAR(windups[0] - warnings[0], 0.8f, 1.5f * frame);
    EXPECT_NEAR(bites[0] - windups[0], 0.35f, 1.5f * frame);
    // The cooldown holds it back for 2.5 s, then the spent attack until its alert runs
    // out: anything further needs a new warning and wind-up.
    EXPECT_GT(warnings[1], bites[0] + 2.5f);
    for (std::size_t i = 1; i < bites.size(); ++i) {
        EXPECT_GT(bites[i], windups[1]);
    }
    // The counter follows the two wind-ups, whereas the list of bites holds only those that
    // landed.
    EXPECT_EQ(world.wildlife[0].bitesStarted, 2u);
}

TEST(CoyoteDefence, BiteHeightBandDependsOnSeating)
{
    // The jaws reach about 0.72 m ahead; the target stands 0.25 m beyond them so the
    // height gap decides whether the bite lands (within 0.35 m of the aim point).
    const World base = narrowGapWorld();
    WildlifeAnimal lunge = base.wildlife[0];
    // A copy is posed in the lunge to find where the jaws will be when the bite is tested, since
    // the wind-up pose would put them elsewhere.
    lunge.state = 11;
    lunge.stateTimer = 0.8f;
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, lunge);
    const JointFrame& head = frames[1];
    // The jaws are a fixed offset below and ahead of the head joint, scaled from body units to
    // metres. No heading is applied to the result, so the setup relies on the animal facing -z.
    const Vec3 local = (head.origin - head.yAxis * 0.026 - head.zAxis * 0.341) * 0.72;
    const Vec3 jaws = lunge.position + Vec3{local.x, local.y, local.z};

    struct Case {
        const char* name;
        double jawsAboveFeet;
        bool seated;
        bool lands;
    };
    const Case cases[] = {
        {"standing, jaws at 1.3 m", 1.3, false, true},
        {"seated, jaws at 1.3 m", 1.3, true, false},
        {"seated, jaws at 0.9 m", 0.9, true, true},
        {"seated, jaws at the feet", 0.0, true, true},
        {"standing, jaws under the feet", -0.1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = base;
        WildlifeAnimal& coyote = world.wildlife[0];
        coyote.state = 10;
        // The wind-up has already run out, so one short step is enough to start the lunge and test
        // the bite, even with no decision time.
        coyote.stateTimer = 0.0f;
        coyote.threatId = 4;
        coyote.alertTimer = 6.0f;
        // The feet are placed below the jaws by the height under test; -0.1 puts them above the
        // jaws. With 0.25 m used up horizontally, a reach of 0.35 m leaves about 0.245 m of height
        // difference.
        const Vec3 feet{jaws.x, jaws.y - c.jawsAboveFeet, jaws.z - 0.25};
        std::vector<WildlifeBiteTarget> targets{biteTargetAt(4, feet, c.seated)};
        world.stepAnimalBehaviour(coyote, {}, &targets, 0.01f, 0.0f);
        EXPECT_EQ(targets[0].biteDamage, c.lands ? 8.0f : 0.0f);
        // A miss costs as much as a hit: the attack is committed and the cooldown starts in both
        // cases.
        EXPECT_EQ(coyote.state, 11);
        EXPECT_TRUE(coyote.biteCommitted);
        EXPECT_EQ(coyote.attackCooldown, 2.5f);
    }
}

TEST(WildlifeDecisions, GunshotAlarmsEveryAnimalWithin80Metres)
{
    World world = quietWildlifeWorld();
    world.wildlife = {animalAt(world, 1, 0, wildOpenX + 50.0, wildOpenZ),
                      animalAt(world, 2, 1, wildOpenX, wildOpenZ - 70.0),
                      animalAt(world, 3, 1, wildOpenX - 79.0, wildOpenZ),
                      animalAt(world, 4, 1, wildOpenX, wildOpenZ + 85.0)};
    WildlifeObserver shooter = observerAt(1, groundAt(world, wildOpenX, wildOpenZ), 1.0f);
    shooter.gunshot = true;
    world.stepWildlife({shooter}, nullptr, 0.1f);
    // The jackrabbit flees in state 4 and the coyotes retreat in state 8; the one 85 m away stays
    // at rest.
    EXPECT_EQ(world.wildlife[0].state, 4);
    EXPECT_EQ(world.wildlife[1].state, 8);
    EXPECT_EQ(world.wildlife[2].state, 8);
    EXPECT_EQ(world.wildlife[3].state, 0);
    EXPECT_NEAR(world.wildlife[0].targetX, world.wildlife[0].position.x + 18.0, 0.2);  // off after one step
    EXPECT_LT(world.wildlife[1].targetZ, world.wildlife[1].position.z - 17.0);
}

TEST(WildlifeDecisions, VehicleNoiseCarriesTenMetresFarther)
{
    World world = quietWildlifeWorld();
    world.wildlife = {animalAt(world, 1, 1, wildOpenX + 15.0, wildOpenZ)};
    const WildlifeObserver walker = observerAt(1, groundAt(world, wildOpenX, wildOpenZ), 0.3f);
    WildlifeObserver driver = walker;
    driver.seatedInVehicle = true;
    // Copied before either world steps, so the vehicle is the only difference between the two
    // runs.
    World heard = world;
    world.stepWildlife({walker}, nullptr, 0.1f);
    heard.stepWildlife({driver}, nullptr, 0.1f);
    EXPECT_EQ(world.wildlife[0].state, 6);  // investigates the noise
    EXPECT_EQ(heard.wildlife[0].state, 8);  // 0.3 x 20 + 7 + 10 = 23 m: heard and retreats
}

TEST(WildlifeMovement, TurningIsCappedAt8RadiansPerSecond)
{
    World world = quietWildlifeWorld();
    WildlifeAnimal animal = animalAt(world, 1, 1, wildOpenX, wildOpenZ);
    animal.state = 8;
    animal.speed = 4.7f;
    animal.targetZ = wildOpenZ + 18.0;  // behind it: it faces -z
    const float dt = 0.02f;
    float turnedAfter = -1.0f;
    for (int step = 1; step <= 40; ++step) {
        const float before = animal.heading;
        world.stepAnimalBehaviour(animal, {}, nullptr, dt, 0.0f);
        // The remainder wraps the difference into half a turn either way, so passing from +pi to
        // -pi does not look like a full turn. The cap is 8 x 0.02 = 0.16 rad per step.
        EXPECT_LE(std::fabs(std::remainder(animal.heading - before, 6.2831855f)), 8.0f * dt + 1e-5f);
        if (turnedAfter < 0.0f && std::fabs(std::fabs(animal.heading) - 3.1415927f) < 1e-3f) {
            turnedAfter = static_cast<float>(step) * dt;
        }
    }
    // Half a turn at 8 rad/s takes about 0.393 s, which is first seen at the end of the step at
    // 0.40 s.
    EXPECT_NEAR(turnedAfter, 0.39f, 0.021f);
    EXPECT_GT(animal.position.z, wildOpenZ + 2.0);
}

TEST(WildlifeMovement, BlockedEverywhereRedecidesWithin03Seconds)
{
    for (int32_t kind : {jackrabbitKind, coyoteKind}) {
        SCOPED_TRACE(kind);
        World world = boxedInWorld(kind);
        WildlifeAnimal& animal = world.wildlife[0];
        const Vec3 start = animal.position;
        world.stepAnimalBehaviour(animal, {}, nullptr, 0.05f, 0.0f);
        EXPECT_EQ(animal.speed, 0.0f);
        EXPECT_EQ(animal.position, start);
        // A blocked animal gets a short state timer, so it chooses again soon instead of pushing
        // at the obstacle.
        EXPECT_EQ(animal.stateTimer, 0.3f);
        EXPECT_EQ(animal.state, 1);
        // The state timer runs on decision time, the last argument: 0.3 s of it uses up the timer
        // although the movement step is only 0.1 s.
        world.stepAnimalBehaviour(animal, {}, nullptr, 0.1f, 0.3f);
        EXPECT_EQ(animal.state, kind == coyoteKind ? 0 : 2);
        EXPECT_EQ(animal.position, start);
    }
}

TEST(WildlifeDecisions, TimersAndMovementRunWithoutDecisionTime)
{
    World world = quietWildlifeWorld();
    WildlifeAnimal animal = animalAt(world, 1, 0, wildOpenX, wildOpenZ);
    animal.state = 1;
    animal.stateTimer = 0.05f;
    animal.alertTimer = 1.0f;
    animal.targetX = wildOpenX + 10.0;
    // A player close enough to alarm it is not noticed without decision time.
    const std::vector<WildlifeObserver> observers{observerAt(1, groundAt(world, wildOpenX - 2.0, wildOpenZ))};
    world.stepAnimalBehaviour(animal, observers, nullptr, 0.05f, 0.0f);
    EXPECT_EQ(animal.state, 1);
    // The alert timer falls with the movement step, but the state timer waits for decision time.
    EXPECT_EQ(animal.stateTimer, 0.05f);
    EXPECT_EQ(animal.alertTimer, 0.95f);
    EXPECT_GT(animal.position.x, wildOpenX);
    world.stepAnimalBehaviour(animal, observers, nullptr, 0.05f, 0.1f);
    EXPECT_EQ(animal.state, 4);
}

}  // namespace
}  // namespace korvale
