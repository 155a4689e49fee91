/*
 * Tests the rules around the combat state without running an attack. It covers which field
 * combinations count as valid, the small lookups for phase progress, melee profiles and item
 * kinds, what clearing the state keeps, when a weapon is ready, and the points and axes used for
 * aiming. Most tests start from a state known to be good and change one thing, so a failure points
 * at a single rule. Item kinds appear as bare numbers in places: 75 is the machete and 76 the
 * shotgun.
 */
#include "sim/characters/combat_state.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "sim/characters/aim.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using test::expectNear;
using test::itemOf;

// Comparisons with NaN are false, so a check written as "refuse if above 2" would let it pass; the
// NaN cases catch that.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Sets the weapon and its slot and leaves the rest at defaults, so phase and cooldown cannot spoil
// a case.
CombatState armed(int32_t kind, int32_t slot)
{
    CombatState state;
    state.weaponKind = kind;
    state.hotbarSlot = slot;
    return state;
}

TEST(IsValidCombatState, Cases)
{
    struct Case {
        const char* name;
        std::function<void(CombatState&)> change;
        bool valid;
    };
    // Weapon and slot belong together: a weapon needs a slot up to 6, and without a weapon the
    // slot must stay at -1. Negative zero passes as a time because it compares equal to zero.
    const Case cases[] = {
        {"default", [](CombatState&) {}, true},
        {"machete in slot 2", [](CombatState& s) { s = armed(75, 2); }, true},
        {"shotgun in slot 6", [](CombatState& s) { s = armed(76, 6); }, true},
        {"wrench as weapon", [](CombatState& s) { s = armed(4, 0); }, false},
        {"weapon without slot", [](CombatState& s) { s = armed(75, -1); }, false},
        {"slot without weapon", [](CombatState& s) { s.hotbarSlot = 3; }, false},
        {"slot 7", [](CombatState& s) { s = armed(76, 7); }, false},
        {"phase 5", [](CombatState& s) { s.phase = CombatPhase::Stab; }, true},
        {"phase 6", [](CombatState& s) { s.phase = static_cast<CombatPhase>(6); }, false},
        {"phase negative", [](CombatState& s) { s.phase = static_cast<CombatPhase>(-1); }, false},
        {"last action 7", [](CombatState& s) { s.lastAction = static_cast<CombatAction>(7); }, false},
        {"time 0.50005 of 0.5",
         [](CombatState& s) {
             // A phase time may overshoot its duration by a tiny amount: 0.00005 is accepted here,
             // 0.0002 in the next case is not.
             s.phaseTime = 0.50005f;
             s.phaseDuration = 0.5f;
         },
         true},
        {"time 0.5002 of 0.5",
         [](CombatState& s) {
             s.phaseTime = 0.5002f;
             s.phaseDuration = 0.5f;
         },
         false},
        {"time negative zero", [](CombatState& s) { s.phaseTime = -0.0f; }, true},
        {"time negative", [](CombatState& s) { s.phaseTime = -0.01f; }, false},
        {"duration 2.5", [](CombatState& s) { s.phaseDuration = 2.5f; }, false},
        {"duration NaN", [](CombatState& s) { s.phaseDuration = nan; }, false},
        {"cooldown 2", [](CombatState& s) { s.cooldown = 2.0f; }, true},
        {"cooldown 2.0001", [](CombatState& s) { s.cooldown = 2.0001f; }, false},
        {"cooldown negative", [](CombatState& s) { s.cooldown = -0.5f; }, false},
        {"cooldown NaN", [](CombatState& s) { s.cooldown = nan; }, false},
        {"free fields",
         [](CombatState& s) {
             // These fields are not tied to the others: aiming is accepted without a weapon, and
             // the action counter may stand at the largest 32-bit value.
             s.aiming = true;
             s.meleeHitDone = true;
             s.actionCounter = 0xFFFFFFFFu;
             s.shotCounter = 12345u;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatState state;
        c.change(state);
        EXPECT_EQ(isValidCombatState(state), c.valid);
    }
}

TEST(CombatState, ProgressProfilesAndKinds)
{
    CombatState state;
    // With a duration of zero the progress has to be 0 and not the result of a division by zero.
    state.phaseTime = 0.3f;
    EXPECT_EQ(combatPhaseProgress(state), 0.0f);  // no duration
    state.phaseDuration = 0.6f;
    EXPECT_FLOAT_EQ(combatPhaseProgress(state), 0.5f);
    // 0.9 of 0.6 would be 1.5, so the result is held at 1.
    state.phaseTime = 0.9f;
    EXPECT_EQ(combatPhaseProgress(state), 1.0f);

    // The first four numbers are duration, strike time, reach and damage. The swing takes longer
    // and hits harder; the stab strikes sooner and reaches 0.13 further.
    EXPECT_EQ(meleeAttackProfile(false), (MeleeAttackProfile{0.68f, 0.27f, 0.95f, 25.0f, 0.27f}));
    EXPECT_EQ(meleeAttackProfile(true), (MeleeAttackProfile{0.58f, 0.24f, 1.08f, 16.0f, 0.0f}));

    // Starts at -1 and includes itemKindCount itself, so values at the edges of the range are
    // asked as well.
    for (int32_t kind = -1; kind <= itemKindCount; ++kind) {
        SCOPED_TRACE(kind);
        // The expected groups are spelled out by hand; a kind added to either function has to be
        // added here too.
        const bool weapon = kind == kindValue(ItemKind::Machete) || kind == kindValue(ItemKind::PumpShotgun);
        const bool tool = kind == kindValue(ItemKind::Wrench) || kind == kindValue(ItemKind::Hammer) || kind == kindValue(ItemKind::ScrapAxe)
                       || kind == kindValue(ItemKind::HandSaw) || kind == kindValue(ItemKind::AssemblyTool);
        EXPECT_EQ(isWeaponKind(kind), weapon);
        EXPECT_EQ(isToolOrWeaponKind(kind), weapon || tool);
    }
}

TEST(ClearCombatState, KeepsCooldownAndCounters)
{
    World world;
    CombatState& combat = world.character.combat;
    combat = armed(76, 3);
    combat.aiming = true;
    combat.phase = CombatPhase::Pump;
    combat.phaseTime = 0.2f;
    combat.phaseDuration = 0.7f;
    // Differs from the default so that the test can tell a kept cooldown from a cleared one.
    combat.cooldown = 0.6f;
    combat.actionCounter = 9;
    combat.shotCounter = 4;
    combat.meleeHitDone = true;
    combat.lastAction = CombatAction::Shot;
    world.clearCombatState();

    // Starting from a default state says that weapon, slot, aiming, phase, times and the hit flag
    // are reset. The cooldown survives, so putting a weapon away does not shorten the wait for the
    // next attack.
    CombatState expected;
    expected.cooldown = 0.6f;
    expected.actionCounter = 9;
    expected.shotCounter = 4;
    expected.lastAction = CombatAction::Shot;
    EXPECT_EQ(combat, expected);
}

TEST(IsWeaponReady, EveryCondition)
{
    World ready;
    ready.hotbar[2] = itemOf(kindValue(ItemKind::Machete));
    // Kind and slot must agree with the hotbar entry set above; the state alone does not make a
    // weapon ready.
    ready.character.combat = armed(75, 2);
    // If this baseline were not ready, the cases expecting false would pass for the wrong reason.
    ASSERT_TRUE(ready.isWeaponReady());

    struct Case {
        const char* name;
        std::function<void(World&)> change;
        bool ready;
    };
    // Crouching is the one change that keeps the weapon ready. Two items in the slot do not count
    // as a held weapon, even when the kind is right.
    const Case cases[] = {
        {"crouching", [](World& w) { w.character.posture = Posture::Crouching; }, true},
        {"unarmed", [](World& w) { w.character.combat = CombatState{}; }, false},
        {"slot emptied", [](World& w) { w.hotbar[2] = ItemRecord{}; }, false},
        {"other weapon in the slot", [](World& w) { w.hotbar[2] = itemOf(kindValue(ItemKind::PumpShotgun)); }, false},
        {"two in the slot", [](World& w) { w.hotbar[2].count = 2; }, false},
        {"dead", [](World& w) { w.health = 0.0f; }, false},
        {"driving", [](World& w) { w.inDriverSeat = true; }, false},
        {"passenger", [](World& w) { w.inPassengerSeat = true; }, false},
        {"crawling", [](World& w) { w.character.posture = Posture::Crawling; }, false},
        {"sitting", [](World& w) { w.character.posture = Posture::Sitting; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = ready;
        c.change(world);
        EXPECT_EQ(world.isWeaponReady(), c.ready);
    }
}

TEST(AimPoints, EyeMuzzleAndHand)
{
    World world;
    // With the feet at the origin and a yaw of 0, looking along -z, the results read directly as
    // offsets from the feet.
    world.playerPosition = Vec3{};
    expectNear(characterHeadPoint(world), {0.0, 1.611, -0.094}, 1e-9);
    // Measured from the eye, the muzzle is 0.14 to the right, 0.175 down and 0.79 ahead. The hand
    // is 0.1 to the right, 0.35 down and 0.16 ahead.
    expectNear(shotgunMuzzlePoint(world), {0.14, 1.436, -0.884}, 1e-6);
    expectNear(characterHandPoint(world), {0.1, 1.261, -0.254}, 1e-6);
    world.character.combat.aiming = true;
    // Aiming brings the muzzle closer to the line of sight: 0.075 to the right and 0.05 down, and
    // 0.82 ahead.
    expectNear(shotgunMuzzlePoint(world), {0.075, 1.561, -0.914}, 1e-6);

    world.character.posture = Posture::Crouching;
    expectNear(characterHeadPoint(world), {0.0, 0.938, -0.306}, 1e-9);

    // Turned a quarter to the left the eye sits ahead along -x, from the feet.
    world.character.posture = Posture::Standing;
    world.playerPosition = {10.0, 2.0, -3.0};
    world.playerYaw = 1.5707964f;
    // The 0.094 that lay along -z now lies along -x, and the height is 2.0 + 1.611.
    expectNear(characterHeadPoint(world), {10.0 - 0.094, 3.611, -3.0}, 1e-6);

    // The aim basis is unit and perpendicular when pitched.
    world.playerPitch = 0.7f;
    world.playerYaw = -2.3f;
    const AimBasis basis = aimBasis(world);
    EXPECT_NEAR(length(basis.forward), 1.0, 1e-6);
    EXPECT_NEAR(length(basis.up), 1.0, 1e-6);
    EXPECT_NEAR(dot(basis.forward, basis.up), 0.0, 1e-6);
    EXPECT_NEAR(dot(basis.forward, basis.right), 0.0, 1e-6);
    EXPECT_NEAR(dot(basis.right, basis.up), 0.0, 1e-6);
    // The sine of 0.7 is about 0.644, so the bound also fails if the pitch is applied with the
    // wrong sign.
    EXPECT_GT(basis.forward.y, 0.6);  // looking up
}

}  // namespace
}  // namespace korvale
