/*
 * Checks the blending of two World snapshots into the one that is shown. Each test makes an older
 * and a newer state, copies the newer into presented and lets interpolateWorld or
 * interpolateCharacterState move it back towards the older by the given fraction. What may not be
 * blended, such as a far jump, a held build or an id reused by another kind, must keep its newer
 * value. The span in seconds lets speeds decide how many whole turns a wheel or bearing made
 * between the snapshots.
 */
#include "app/core/snapshot_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float pi = 3.14159265f;

// A World with a driven jeep, a bandit, an animal and a parked build of one wheel.
World movingWorld()
{
    World w;
    w.jeepPresent = true;
    w.jeepPosition = Vec3{10.0, 0.0, 10.0};
    w.jeepSpeed = 10.0f;
    w.jeepGroundedWheels = 4;
    w.jeepWheelSpin = 0.5f;
    Bandit bandit;
    bandit.id = 7;
    bandit.position = Vec3{30.0, 0.0, 0.0};
    bandit.state = BanditState::Chase;
    bandit.speed = 3.0f;
    w.bandits.push_back(bandit);
    WildlifeAnimal animal;
    animal.id = 9;
    animal.kind = coyoteKind;
    animal.position = Vec3{-20.0, 0.0, 5.0};
    w.wildlife.push_back(animal);
    Assembly build;
    build.id = 5;
    build.position = Vec3{0.0, 0.0, -10.0};
    w.assemblies.push_back(build);
    Part wheel;
    wheel.id = 11;
    wheel.kind = static_cast<int32_t>(PartKind::Wheel);
    // Ties the wheel to build 5, so tests can move, hold or load the build and watch its part
    // follow.
    wheel.assemblyId = 5;
    wheel.spinAngle = 1.0f;
    w.parts.push_back(wheel);
    return w;
}

TEST(InterpolateWorld, OneWorldTwiceKeepsItsValues)
{
    World newer = movingWorld();
    newer.looseItemClockRunning = false;
    // At 0.05 s the jeep's 10 m/s suggest 0.862 rad of travel although both snapshots show the
    // same spin. Less than half a turn must not be rounded up to a whole one.
    for (const float span : {0.0f, 0.05f}) {
        World presented = newer;
        interpolateWorld(presented, newer, newer, 0, 1.0f, span);
        EXPECT_TRUE(presented == newer) << "span " << span;
        EXPECT_EQ(presented.jeepWheelSpin, 0.5f);  // no wheel spins back by a turn
    }
}

TEST(InterpolateWorld, BlendsMovingThingsTheShortWayAndJumpsFarOnes)
{
    struct Case {
        const char* name;
        double banditOffset;  // metres the bandit moved along x
        float olderYaw, newerYaw;
        double shownX;
        float shownYaw;
    };
    // The bandit starts at x = 30, so halfway through 5 m is 32.5, while a 30 m jump shows 60 and
    // not 45. From 3.1 to -3.1 the short way is 0.083 rad across pi; half of it gives 3.1 + 0.042
    // = 3.142, where a plain average would give 0 and face the other way.
    const Case cases[] = {
        {"5 m in between", 5.0, 0.0f, 1.0f, 32.5, 0.5f},
        {"30 m at the newer place", 30.0, 0.0f, 1.0f, 60.0, 0.5f},
        {"yaw through pi", 5.0, 3.1f, -3.1f, 32.5, pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World older = movingWorld();
        World newer = older;
        older.bandits[0].heading = c.olderYaw;
        newer.bandits[0].heading = c.newerYaw;
        newer.bandits[0].position.x += c.banditOffset;
        older.jeepYaw = c.olderYaw;
        newer.jeepYaw = c.newerYaw;
        World presented = newer;
        interpolateWorld(presented, older, newer, 0, 0.5f, 0.05f);
        EXPECT_NEAR(presented.bandits[0].position.x, c.shownX, 1e-9);
        EXPECT_NEAR(presented.bandits[0].heading, c.shownYaw, 1e-4f);
        EXPECT_NEAR(presented.jeepYaw, c.shownYaw, 1e-4f);
    }
}

TEST(InterpolateWorld, WheelsTurnTheWayTheirSpeedSays)
{
    struct Case {
        const char* name;
        float speed;
        float shown;
    };
    // 10 m/s over 0.05 s is 0.862 rad of a 0.58 m wheel; 80 m/s adds a whole turn.
    const Case cases[] = {
        {"10 m/s", 10.0f, 0.531f},
        {"80 m/s", 80.0f, std::remainderf(0.1f + 0.5f * (6.2831855f + 0.862f), 6.2831855f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World older = movingWorld();
        World newer = older;
        older.jeepWheelSpin = 0.1f;
        // The spins differ by 0.862 rad in both cases. At 10 m/s half of that gives 0.1 + 0.431 =
        // 0.531. At 80 m/s the wheel covers about 6.9 rad, which is nearer to 0.862 plus a full
        // turn, 7.145, so the blend goes that far round.
        newer.jeepWheelSpin = 0.962f;
        older.jeepSpeed = newer.jeepSpeed = c.speed;
        World presented = newer;
        interpolateWorld(presented, older, newer, 0, 0.5f, 0.05f);
        EXPECT_NEAR(presented.jeepWheelSpin, c.shown, 1e-3f);
    }
    // Pins the number behind the 80 m/s case: 0.1 + 3.573 = 3.673, which remainderf wraps into the
    // range from -pi to pi as -2.611.
    EXPECT_NEAR(std::remainderf(0.1f + 0.5f * (6.2831855f + 0.862f), 6.2831855f), -2.611f, 1e-3f);
}

TEST(InterpolateWorld, OnlyFreeAndPoweredBearingsSpinWithTheirSpeed)
{
    struct Case {
        int32_t mode;
        float shown;
    };
    // The face turns 0.1 -> 0.3 while its speed says one turn more: a steering bearing
    // (mode 1) ignores the speed.
    const Case cases[] = {{1, 0.2f}, {2, std::remainderf(0.1f + 0.5f * (6.2831855f + 0.2f), 6.2831855f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        World older;
        Part bearing;
        bearing.id = 3;
        bearing.kind = static_cast<int32_t>(PartKind::Bearing);
        bearing.bearingMode = c.mode;
        bearing.turnAngle = 0.1f;
        // A speed that covers 6.483 rad in the 0.05 s span, one full turn more than the angles
        // show. Mode 2 follows it to 0.1 + 3.242 = 3.342, wrapped to -2.942; mode 1 just takes the
        // middle of 0.1 and 0.3.
        bearing.bearingSpeed = (6.2831855f + 0.2f) / 0.05f;
        older.parts.push_back(bearing);
        World newer = older;
        newer.parts[0].turnAngle = 0.3f;
        World presented = newer;
        interpolateWorld(presented, older, newer, 0, 0.5f, 0.05f);
        EXPECT_NEAR(presented.parts[0].turnAngle, c.shown, 1e-4f);
    }
}

// The player stepped off build 5 (parked, or driven) onto the ground.
TEST(InterpolateWorld, StepsOffAParkedBuildAreBlended)
{
    struct Case {
        const char* name;
        double step;   // metres along x
        bool driven;
        bool blended;
    };
    // A blended step shows half the distance, so 1 m appears as 0.5. The 2 m step and the step off
    // a driven build show the newer position at once.
    const Case cases[] = {
        {"1 m off a parked build", 1.0, false, true},
        {"2 m off a parked build", 2.0, false, false},
        {"1 m off a driven build", 1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World older = movingWorld();
        older.assemblies[0].simulated = c.driven;
        older.playerPosition = Vec3{0.0, 0.5, -10.0};
        older.platformOwner = 5;
        World newer = older;
        // From here on the player stands on no build; the change of owner between the snapshots is
        // what the cases are about.
        newer.platformOwner = -1;
        newer.playerPosition = Vec3{c.step, 0.4, -10.0};
        World presented = newer;
        interpolateWorld(presented, older, newer, 0, 0.5f, 0.05f);
        EXPECT_NEAR(presented.playerPosition.x, c.blended ? c.step * 0.5 : c.step, 1e-9);
    }
}

TEST(InterpolateWorld, APlatformTurnsThePlayerStandingOnIt)
{
    World older = movingWorld();
    older.platformOwner = 5;
    older.platformLocalPosition = Vec3{0.0, 1.0, -2.0};
    older.playerYaw = 1.0f;
    World newer = older;
    newer.assemblies[0].yaw = 0.4f;
    World presented = newer;
    // The player is turned by the difference between the blended platform yaw and this reference:
    // 0.2 - 0 added to 1.0 gives 1.2. The reference then becomes 0.2, so the next frame adds only
    // the further turn.
    presented.platformYaw = 0.0f;  // the look's reference: the platform's yaw a frame ago
    interpolateWorld(presented, older, newer, 0, 0.5f, 0.05f);
    EXPECT_NEAR(presented.assemblies[0].yaw, 0.2f, 1e-6f);
    EXPECT_NEAR(presented.playerYaw, 1.2f, 1e-6f);
    EXPECT_NEAR(presented.platformYaw, 0.2f, 1e-6f);
    // The player's place must come from the same blended build that is drawn, not from a blend of
    // two player positions, or the feet would slide on the turning platform.
    const Vec3 carried = presented.assemblyPointToWorld(false, 5, Vec3{0.0, 1.0, -2.0});
    EXPECT_NEAR(presented.playerPosition.x, carried.x, 1e-9);
    EXPECT_NEAR(presented.playerPosition.z, carried.z, 1e-9);
    // The local x is 0, so without a turn the position check above would hold even if the platform
    // were ignored.
    EXPECT_NE(carried.x, 0.0);  // the turn moved the point off the build's axis
}

TEST(InterpolateWorld, TheHeldBuildAndItsPartsStayWhereTheyAre)
{
    // No build has id 0, so that case blends: the build shows x = 1 and the wheel 1.5. With id 5
    // both keep the newer values, 2 and 2.
    for (const int32_t held : {0, 5}) {
        SCOPED_TRACE(held);
        World older = movingWorld();
        World newer = older;
        newer.assemblies[0].position.x = 2.0;
        newer.parts[0].spinAngle = 2.0f;
        World presented = newer;
        interpolateWorld(presented, older, newer, held, 0.5f, 0.0f);
        EXPECT_EQ(presented.assemblies[0].position.x, held == 5 ? 2.0 : 1.0);
        EXPECT_FLOAT_EQ(presented.parts[0].spinAngle, held == 5 ? 2.0f : 1.5f);
    }
}

TEST(InterpolateWorld, CargoRidesOnItsPartNotThroughTheAir)
{
    World older = movingWorld();
    LooseItem crate;
    crate.id = 4;
    crate.item.kind = 1;
    crate.item.count = 1;
    crate.carrierPartId = 11;
    crate.carrierOffset = Vec3{0.0, 0.5, 0.0};
    older.looseItems.push_back(crate);
    // Sets the crate's position from its carrier part and offset. It is called again for the newer
    // World once the build has moved, so both snapshots agree with themselves.
    older.updateCargoItems();
    World newer = older;
    newer.assemblies[0].position.x = 2.0;
    newer.updateCargoItems();
    World presented = newer;
    interpolateWorld(presented, older, newer, 0, 0.5f, 0.0f);
    // The crate is compared with the carrier as presented, halfway at x = 1, so it has to sit 0.5
    // above the wheel that is actually shown.
    const Vec3 carrier = presented.partWorldPosition(presented.parts[0]);
    EXPECT_NEAR(carrier.x, 1.0, 1e-9);
    EXPECT_NEAR(presented.looseItems[0].position.x, carrier.x, 1e-6);
    EXPECT_NEAR(presented.looseItems[0].position.y, carrier.y + 0.5, 1e-6);
}

TEST(InterpolateWorld, AnAnimalOfAnotherKindUnderTheSameIdKeepsItsPlace)
{
    World older = movingWorld();
    World newer = older;
    newer.wildlife[0].position.x += 4.0;
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused);
        World o = older;
        if (reused) {
            // The same id with another kind is a different animal. Blending would slide it from
            // -20 to -18; it must appear at its newer place, -16.
            o.wildlife[0].kind = jackrabbitKind;
        }
        World presented = newer;
        interpolateWorld(presented, o, newer, 0, 0.5f, 0.05f);
        EXPECT_EQ(presented.wildlife[0].position.x, reused ? -16.0 : -18.0);
    }
}

TEST(InterpolateCharacterState, BlendsTimersOfOneActionAndTheStrideOfOnePosture)
{
    CharacterState older;
    older.combat.phase = CombatPhase::Slash;
    older.combat.phaseTime = 0.1f;
    older.combat.phaseDuration = 0.4f;
    older.combat.cooldown = 0.3f;
    older.stridePhase = 6.0f;
    older.groundSpeed = 2.0f;
    CharacterState newer = older;
    newer.combat.phaseTime = 0.3f;
    newer.combat.cooldown = 0.1f;
    // The stride is a phase that wraps at a full turn. From 6.0 to 0.2 it goes forward by 0.483,
    // so halfway is 6.242 and the legs do not run backwards through 3.1.
    newer.stridePhase = 0.2f;
    newer.groundSpeed = 4.0f;
    newer.running = true;

    CharacterState presented = newer;
    interpolateCharacterState(presented, older, newer, 0.5f);
    EXPECT_NEAR(presented.combat.phaseTime, 0.2f, 1e-6f);
    EXPECT_NEAR(presented.combat.cooldown, 0.2f, 1e-6f);
    EXPECT_NEAR(presented.stridePhase, std::fmod(6.0f + 0.5f * (0.2f + 6.2831855f - 6.0f), 6.2831855f), 1e-5f);
    EXPECT_NEAR(presented.groundSpeed, 3.0f, 1e-6f);
    // A flag has no middle, so the newer value stays.
    EXPECT_TRUE(presented.running);

    // A new action or another posture keeps the presented values.
    CharacterState changed = newer;
    // Now presented matches neither the action nor the posture of the two snapshots. Not even the
    // ground speed may move, so it stays 4 and does not become 3.
    changed.combat.actionCounter = 1;
    changed.posture = Posture::Crouching;
    const CharacterState before = changed;
    interpolateCharacterState(changed, older, newer, 0.5f);
    EXPECT_TRUE(changed == before);
}

}  // namespace
}  // namespace korvale
