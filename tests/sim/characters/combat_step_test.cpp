/*
 * Runs attacks through time and checks what they hit. A melee attack starts with attackWithWeapon
 * and does its damage later, when stepCombat carries the phase past the strike time; a shotgun
 * blast has its effect and damage ready as soon as attackWithWeapon returns. Targets are placed at
 * distances measured from the eye or the muzzle, so the expected hits follow from reach and
 * spread. Results are read from target health, practice target records and the list of combat
 * effects.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/characters/aim.h"
#include "sim/characters/combat_state.h"
#include "sim/characters/weapon_hits.h"
#include "tests/support/bandit_worlds.h"
#include "tests/support/combat_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/vec_checks.h"
#include "tests/support/wildlife_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Starts the attack and steps past its strike.
void swing(World& world, bool stab)
{
    std::string message;
    // ASSERT_TRUE needs a function returning void, which is why the helper reports nothing back.
    ASSERT_TRUE(world.attackWithWeapon(message, stab));
    // A single step counts for 0.25 s at most, so two are needed to reach 0.30 s. The stab strikes
    // at 0.24, in the first step, and the swing at 0.27, in the second.
    world.stepCombat(0.25f);
    world.stepCombat(0.05f);
}

TEST(StepCombat, ClockClampsAndIgnoresUnusableSteps)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    // Zero, negative, NaN and infinite steps must leave the whole world as it was, which the
    // comparison with the copy shows.
    for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(dt);
        const World before = world;
        world.stepCombat(dt);
        EXPECT_TRUE(world == before);
    }
    // One second is cut to 0.25 s. That is short of the strike at 0.27, so the hit is still open,
    // and the cooldown falls from 0.68 to 0.43.
    world.stepCombat(1.0f);
    EXPECT_EQ(world.character.combat.phaseTime, 0.25f);
    EXPECT_EQ(world.character.combat.cooldown, 0.68f - 0.25f);
    EXPECT_FALSE(world.character.combat.meleeHitDone);
}

TEST(StepCombat, AWeaponThatLeftItsSlotIsHolstered)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    world.character.combat.cooldown = 0.5f;
    // A stack of two is no longer a weapon in hand, so the next step puts it away. The cooldown
    // still runs down in that same step, from 0.5 to 0.4.
    world.hotbar[weaponSlot].count = 2;
    world.stepCombat(0.1f);
    const CombatState& combat = world.character.combat;
    EXPECT_EQ(combat.weaponKind, kindValue(ItemKind::Empty));
    EXPECT_EQ(combat.hotbarSlot, -1);
    EXPECT_EQ(combat.cooldown, 0.4f);
}

TEST(StepCombat, ASwingDamagesEachBanditOnce)
{
    struct Case {
        bool stab;
        float health;
        int32_t effectKind;
    };
    // A resting bandit starts with 80 health. The swing takes 25 and the stab 16, and each leaves
    // its own kind of effect.
    for (const Case c : {Case{false, 80.0f - 25.0f, 1}, Case{true, 80.0f - 16.0f, 6}}) {
        SCOPED_TRACE(c.stab);
        World world = armedWorld(kindValue(ItemKind::Machete));
        const Vec3 eye = eyeOf(world);
        // 0.7 m straight ahead, within the reach of both the swing (0.95) and the stab (1.08).
        world.bandits.push_back(restingBandit(world, 9, eye.x, eye.z - 0.7));
        swing(world, c.stab);
        EXPECT_TRUE(world.character.combat.meleeHitDone);
        EXPECT_EQ(world.bandits[0].health, c.health);
        ASSERT_EQ(world.combatEffects.size(), 1u);
        EXPECT_EQ(world.combatEffects[0].kind, c.effectKind);
        EXPECT_EQ(world.combatEffects[0].impacts.size(), 1u);
        expectNear(world.combatEffects[0].position, eye, 1e-12);
        // The strike happened once: the rest of the swing does not strike again.
        world.stepCombat(0.25f);
        // The clock goes from 0.30 to 0.55 and then to 0.80, beyond the end of both the swing
        // (0.68) and the stab (0.58), so the phase is back to idle.
        world.stepCombat(0.25f);
        EXPECT_EQ(world.bandits[0].health, c.health);
        EXPECT_EQ(world.character.combat.phase, CombatPhase::Idle);
    }
}

TEST(StepCombat, SwingsAtDummiesWallsAndAir)
{
    World dummyWorld = armedWorld(kindValue(ItemKind::Machete));
    const Vec3 eye = eyeOf(dummyWorld);
    // The centre stands 1.03 m ahead, which puts a face 0.13 m nearer at 0.9 m. Along the view
    // tilted down by 0.3 that is 0.9 / cos 0.3, about 0.942, just inside the reach of 0.95.
    const int32_t dummy = addPracticeDummy(dummyWorld, eye.x, eye.z - 0.9 - 0.13);
    dummyWorld.playerPitch = -0.3f;
    swing(dummyWorld, false);
    ASSERT_EQ(dummyWorld.practiceTargets.count(dummy), 1u);
    EXPECT_EQ(dummyWorld.practiceTargets.at(dummy).totalHits, 1);
    EXPECT_EQ(dummyWorld.practiceTargets.at(dummy).lastDamage, 25.0f);

    World wallWorld = armedWorld(kindValue(ItemKind::Machete));
    // The block is 0.2 thick around a point 0.8 m ahead, so its near face is 0.7 m away. It spans
    // from 2 m below the eye to 1 m above it.
    addBlock(wallWorld, eye.x, eye.z - 0.8, eye.y + 1.0, {4.0, 3.0, 0.2});
    swing(wallWorld, false);
    ASSERT_EQ(wallWorld.combatEffects.size(), 1u);
    ASSERT_EQ(wallWorld.combatEffects[0].impacts.size(), 1u);
    EXPECT_EQ(wallWorld.combatEffects[0].impacts[0].surfaceKind, SurfaceKind::Wood);
    EXPECT_NEAR(wallWorld.combatEffects[0].impacts[0].point.x, eye.x, 1e-9);

    World air = armedWorld(kindValue(ItemKind::Machete));
    // A miss leaves no effect but still uses up the strike, so the swing cannot hit something
    // later on.
    swing(air, false);
    EXPECT_TRUE(air.combatEffects.empty());
    EXPECT_TRUE(air.character.combat.meleeHitDone);
}

TEST(StepCombat, TheHandReachesALowCoyote)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    world.playerPitch = -0.9f;
    const Vec3 eye = eyeOf(world);
    world.wildlife.push_back(animalAt(world, 3, coyoteKind, eye.x, eye.z - 0.9));
    const std::vector<HitVolume> volumes = world.gatherWeaponTargets(1.95f, eye);
    const Vec3 forward = aimBasis(world).forward;
    // An animal id of 0 means that no animal was met. The eye ray misses at the swing's own reach
    // and hits at 1.35 m, so the damage checked below cannot come from an eye ray of 0.95 m.
    EXPECT_EQ(world.castWeaponRay(volumes, 0.95f, eye, forward).animalId, 0u);
    EXPECT_EQ(world.castWeaponRay(volumes, 1.35f, eye, forward).animalId, 3u);
    swing(world, false);
    EXPECT_EQ(world.wildlife[0].health, 40.0f - 25.0f);
}

TEST(ResolveShotgunBlast, PelletZeroFollowsTheAimAndThePatternRepeats)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    // Tilted down by 0.1, the centre pellet meets level ground about 16 m ahead. The spread of
    // 0.045 is smaller than the tilt, so the other pellets head downwards too.
    world.playerPitch = -0.1f;
    // Copied before the shot, so seed and counters agree and the pattern has to come out the same.
    World twin = world;
    World otherSeed = world;
    otherSeed.seed = 1978;  // same ground here: the pattern alone turns
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    ASSERT_TRUE(twin.attackWithWeapon(message, false));
    ASSERT_TRUE(otherSeed.attackWithWeapon(message, false));
    const CombatEffect& shot = world.combatEffects.at(0);
    ASSERT_EQ(shot.impacts.size(), 9u);
    expectNear(shot.position, shotgunMuzzlePoint(world), 1e-12);
    const Vec3 eye = eyeOf(world);
    const Vec3 towards = directionTo(eye, shot.impacts[0].point);
    expectNear(towards, aimBasis(world).forward, 1e-5);
    EXPECT_EQ(shot.impacts[0].surfaceKind, SurfaceKind::Ground);
    EXPECT_TRUE(twin.combatEffects == world.combatEffects);
    int turned = 0;
    // Starts at 1 because pellet 0 lies on the aim line and does not move when the pattern turns.
    for (std::size_t i = 1; i < 9; ++i) {
        const Vec3 a = directionTo(eye, shot.impacts[i].point);
        const Vec3 b = directionTo(eye, otherSeed.combatEffects.at(0).impacts[i].point);
        turned += length(a - b) > 1e-3 ? 1 : 0;
        // Every pellet stays within the 0.045 spiral around the aim.
        EXPECT_LT(length(a - aimBasis(world).forward), 0.05);
    }
    EXPECT_EQ(turned, 8);
}

TEST(ResolveShotgunBlast, AMuzzleInAWallStrikesTheWallFromTheEye)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    const Vec3 muzzle = shotgunMuzzlePoint(world);
    // The block is 0.3 high and 0.3 deep with the muzzle at its centre, so the way from the eye to
    // the muzzle is already closed.
    addBlock(world, muzzle.x, muzzle.z, muzzle.y + 0.15, {3.0, 0.3, 0.3});
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    const CombatEffect& shot = world.combatEffects.at(0);
    expectNear(shot.position, eyeOf(world), 1e-12);
    ASSERT_EQ(shot.impacts.size(), 9u);
    // With the muzzle inside the wall there is no spread: the nine impacts are identical and start
    // from the eye.
    for (const CombatImpact& impact : shot.impacts) {
        EXPECT_EQ(impact, shot.impacts[0]);
    }
    EXPECT_EQ(shot.impacts[0].surfaceKind, SurfaceKind::Wood);
    EXPECT_LT(length(shot.impacts[0].point - eyeOf(world)), length(muzzle - eyeOf(world)));
}

TEST(ResolveShotgunBlast, NinePelletsAtTenMetres)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    const Vec3 eye = eyeOf(world);
    const Vec3 muzzle = shotgunMuzzlePoint(world);
    // Three bandits shoulder to shoulder catch the whole spiral; each can take it all.
    for (int i = 0; i < 3; ++i) {
        // The bodies stand 0.55 m apart. The extra 0.22 m puts their front, not their centre, 10 m
        // from the muzzle.
        world.bandits.push_back(restingBandit(world, 4 + i, muzzle.x + 0.55 * (i - 1), muzzle.z - 10.0 - 0.22));
        // Nine pellets at this range take about 91.35 together, more than the usual 80 health but
        // less than 100.
        world.bandits.back().health = 100.0f;
    }
    // Aims at a point 1 m above the middle bandit's feet. The muzzle is 0.79 m ahead of the eye,
    // so the level distance is 10.22 + 0.79 = 11.01 m.
    world.playerPitch = static_cast<float>(std::atan2(world.bandits[1].position.y + 1.0 - eye.y, 10.22 + 0.79));
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    float lost = 0.0f;
    for (const Bandit& bandit : world.bandits) {
        lost += 100.0f - bandit.health;
    }
    // The sum over the three bandits is checked, since the share that each one catches depends on
    // how the pattern is turned.
    EXPECT_NEAR(lost, 9.0 * 10.15, 0.5);
    for (const CombatImpact& impact : world.combatEffects.at(0).impacts) {
        EXPECT_EQ(impact.surfaceKind, SurfaceKind::Soft);
    }
}

}  // namespace
}  // namespace korvale
