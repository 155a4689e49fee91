/*
 * Checks the weapon actions of the World: selecting, aiming, attacking and reloading, with
 * stepCombat moving their phases and cooldowns forward in time. An action other than aiming
 * returns whether it was accepted and writes a message, which is empty on plain success and a
 * sentence on refusal or an empty gun. Accepted actions change the combat state, the loaded shells
 * and the shell stacks; a refused one must leave the World untouched. Timings are cumulative, so
 * each stepCombat call depends on the time already spent in the test.
 */
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/combat_state.h"
#include "sim/collision/posture.h"
#include "tests/support/combat_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

ItemRecord shells(int32_t count)
{
    ItemRecord item;
    item.kind = kindValue(ItemKind::BuckshotShells);
    item.count = count;
    return item;
}

// Runs the number of steps nearest to seconds / step. The half step of margin keeps float rounding
// from adding or losing one: 0.72 s in steps of 0.24 s gives tests at 0.12, 0.36 and 0.60, then
// stops at 0.84, so three steps run.
void stepFor(World& world, float seconds, float step)
{
    for (float done = 0.0f; done + 0.5f * step < seconds; done += step) {
        world.stepCombat(step);
    }
}

// Every case must return false, give its exact sentence and leave the World equal to its copy.
// Most cases spoil a single condition of an otherwise ready player, so the sentence shows which
// check refused.
TEST(WeaponActions, RefusalsGiveTheirSentenceAndChangeNothing)
{
    enum class Action { Select, Attack, Stab, Reload };
    struct Case {
        const char* name;
        int32_t weapon;
        std::function<void(World&)> setup;
        Action action;
        // Read by Select alone; the other actions work on the equipped weapon and pass 0.
        int32_t slot;
        const char* sentence;
    };
    const auto none = [](World&) {};
    const Case cases[] = {
        {"slot 7", kindValue(ItemKind::Machete), none, Action::Select, 7,
         "Select a machete or shotgun from your toolbar."},
        {"slot -2", kindValue(ItemKind::Machete), none, Action::Select, -2,
         "Select a machete or shotgun from your toolbar."},
        {"empty slot", kindValue(ItemKind::Machete), none, Action::Select, 5,
         "Select a machete or shotgun from your toolbar."},
        {"wrench", kindValue(ItemKind::Machete), none, Action::Select, 0,
         "Select a machete or shotgun from your toolbar."},
        {"two machetes", kindValue(ItemKind::Machete),
         [](World& w) {
             // The copy matches the equipped machete except for its count, so the stack of two is
             // what makes the slot unfit.
             w.hotbar[6] = w.hotbar[weaponSlot];
             w.hotbar[6].count = 2;
         },
         Action::Select, 6, "Select a machete or shotgun from your toolbar."},
        {"unarmed", kindValue(ItemKind::Machete), [](World& w) { w.clearCombatState(); }, Action::Attack, 0,
         "Stand or crouch on foot with a weapon equipped."},
        {"prone", kindValue(ItemKind::Machete), [](World& w) { w.character.posture = Posture::Prone; }, Action::Attack,
         0, "Stand or crouch on foot with a weapon equipped."},
        {"dead", kindValue(ItemKind::Machete), [](World& w) { w.health = 0.0f; }, Action::Attack, 0,
         "Stand or crouch on foot with a weapon equipped."},
        {"weapon moved", kindValue(ItemKind::Machete), [](World& w) { w.hotbar[weaponSlot] = ItemRecord{}; },
         Action::Attack, 0, "Stand or crouch on foot with a weapon equipped."},
        {"cooldown", kindValue(ItemKind::Machete), [](World& w) { w.character.combat.cooldown = 0.01f; },
         Action::Attack, 0, "Wait for the current action to finish."},
        {"pump", kindValue(ItemKind::PumpShotgun),
         [](World& w) {
             // A Pump phase blocks an attack, while a Loading phase gives way to one, as
             // AnAttackDuringLoadingEndsIt shows.
             w.character.combat.phase = CombatPhase::Pump;
             w.character.combat.phaseDuration = 0.7f;
         },
         Action::Attack, 0, "Wait for the current action to finish."},
        {"broken", kindValue(ItemKind::Machete), [](World& w) { w.hotbar[weaponSlot].condition = 0.0f; }, Action::Stab,
         0, "This weapon is broken."},
        {"shotgun secondary", kindValue(ItemKind::PumpShotgun), none, Action::Stab, 0,
         "Use aim for a shotgun secondary action."},
        {"reload machete", kindValue(ItemKind::Machete), [](World& w) { w.hotbar[5] = shells(4); }, Action::Reload, 0,
         "Stand or crouch on foot with the shotgun equipped."},
        {"reload lying", kindValue(ItemKind::PumpShotgun),
         [](World& w) {
             // The reload cases that add shells do so to keep the missing-shells sentence out of
             // play. Here the posture is left as the one obstacle.
             w.hotbar[5] = shells(4);
             w.character.posture = Posture::LyingOnBack;
         },
         Action::Reload, 0, "Stand or crouch on foot with the shotgun equipped."},
        {"reload cooling", kindValue(ItemKind::PumpShotgun),
         [](World& w) {
             w.hotbar[5] = shells(4);
             w.character.combat.cooldown = 0.1f;
         },
         Action::Reload, 0, "Finish the current action before reloading."},
        {"reload loading", kindValue(ItemKind::PumpShotgun),
         [](World& w) {
             w.hotbar[5] = shells(4);
             w.character.combat.phase = CombatPhase::Loading;
             w.character.combat.phaseDuration = 0.72f;
         },
         Action::Reload, 0, "Finish the current action before reloading."},
        {"full", kindValue(ItemKind::PumpShotgun),
         [](World& w) {
             // Five loaded shells are the limit, so the four spare ones must stay where they are.
             w.hotbar[5] = shells(4);
             w.hotbar[weaponSlot].loadedShells = 5;
         },
         Action::Reload, 0, "Shotgun is fully loaded."},
        {"no shells", kindValue(ItemKind::PumpShotgun), none, Action::Reload, 0,
         "You need 12-gauge shells in your inventory or toolbar."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two shells are loaded, so a shotgun is neither empty nor full unless the setup changes
        // it.
        World world = armedWorld(c.weapon, 2);
        c.setup(world);
        const World before = world;
        // Both start with the wrong answer, so an action that wrote no message or was not reached
        // could not pass by chance.
        std::string message = "stale";
        bool done = true;
        switch (c.action) {
        case Action::Select:
            done = world.selectWeapon(c.slot, message);
            break;
        case Action::Attack:
            done = world.attackWithWeapon(message, false);
            break;
        case Action::Stab:
            done = world.attackWithWeapon(message, true);
            break;
        case Action::Reload:
            done = world.reloadShotgun(message);
            break;
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// Choosing the slot already in hand changes nothing, even in the middle of a slash. Choosing
// another weapon drops the running phase but keeps the 0.5 s of cooldown, so a switch cannot be
// used to skip the wait. Slot -1 puts the weapon away and keeps the cooldown too.
TEST(WeaponActions, SelectingSwitchesAndKeepsTheCooldown)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    world.hotbar[6].kind = kindValue(ItemKind::PumpShotgun);
    world.hotbar[6].count = 1;
    world.character.combat.phase = CombatPhase::Slash;
    world.character.combat.phaseDuration = 0.68f;
    world.character.combat.phaseTime = 0.1f;
    world.character.combat.cooldown = 0.5f;
    std::string message = "stale";
    World same = world;
    EXPECT_TRUE(same.selectWeapon(weaponSlot, message));
    EXPECT_TRUE(same == world);
    EXPECT_EQ(message, "");
    ASSERT_TRUE(world.selectWeapon(6, message));
    // A reference, so the checks after the second selection read the new state.
    const CombatState& combat = world.character.combat;
    EXPECT_EQ(combat.weaponKind, kindValue(ItemKind::PumpShotgun));
    EXPECT_EQ(combat.hotbarSlot, 6);
    EXPECT_EQ(combat.phase, CombatPhase::Idle);
    EXPECT_EQ(combat.phaseTime, 0.0f);
    EXPECT_EQ(combat.cooldown, 0.5f);
    ASSERT_TRUE(world.selectWeapon(-1, message));
    EXPECT_EQ(combat.weaponKind, kindValue(ItemKind::Empty));
    EXPECT_EQ(combat.hotbarSlot, -1);
    EXPECT_EQ(combat.cooldown, 0.5f);
}

// The return value is the aim state that results, not whether the call was accepted: turning aim
// off returns false even for a ready shotgun. A request to aim with a machete, while lying or when
// dead leaves aim off.
TEST(WeaponActions, AimOnlyWithAShotgunOnFoot)
{
    struct Case {
        const char* name;
        int32_t weapon;
        std::function<void(World&)> setup;
        bool aims;
    };
    const Case cases[] = {
        {"shotgun", kindValue(ItemKind::PumpShotgun), [](World&) {}, true},
        {"crouching", kindValue(ItemKind::PumpShotgun), [](World& w) { w.character.posture = Posture::Crouching; },
         true},
        {"machete", kindValue(ItemKind::Machete), [](World&) {}, false},
        {"lying", kindValue(ItemKind::PumpShotgun), [](World& w) { w.character.posture = Posture::LyingOnSide; },
         false},
        {"dead", kindValue(ItemKind::PumpShotgun), [](World& w) { w.health = 0.0f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = armedWorld(c.weapon);
        c.setup(world);
        EXPECT_EQ(world.setShotgunAim(true), c.aims);
        EXPECT_EQ(world.character.combat.aiming, c.aims);
        EXPECT_FALSE(world.setShotgunAim(false));
        EXPECT_FALSE(world.character.combat.aiming);
    }
}

// Pulling the trigger on an empty gun counts as an accepted action: it returns true, costs 0.25 s
// of cooldown and raises the action counter. It is not a shot, so the shot counter, the phase and
// the effects stay as they were.
TEST(WeaponActions, DryFireClicksWithASentence)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 0);
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    EXPECT_EQ(message, "Shotgun is empty. Reload with 12-gauge shells.");
    const CombatState& combat = world.character.combat;
    EXPECT_EQ(combat.phase, CombatPhase::Idle);
    EXPECT_EQ(combat.cooldown, 0.25f);
    EXPECT_EQ(combat.actionCounter, 1u);
    EXPECT_EQ(combat.shotCounter, 0u);
    EXPECT_EQ(combat.lastAction, CombatAction::DryFire);
    EXPECT_TRUE(world.combatEffects.empty());
}

// Slash and stab share one cooldown. After 0.3 s of the 0.68 s a stab is refused with 0.38 s left;
// after 0.7 s in all it is accepted. The counter ends at 2 because the refused try is not counted.
TEST(WeaponActions, AStabCannotBeatTheSlashCooldown)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    EXPECT_EQ(world.character.combat.phase, CombatPhase::Slash);
    EXPECT_EQ(world.character.combat.cooldown, 0.68f);
    stepFor(world, 0.3f, 0.15f);
    const World before = world;
    EXPECT_FALSE(world.attackWithWeapon(message, true));
    EXPECT_EQ(message, "Wait for the current action to finish.");
    EXPECT_TRUE(world == before);
    stepFor(world, 0.4f, 0.1f);
    ASSERT_TRUE(world.attackWithWeapon(message, true));
    EXPECT_EQ(world.character.combat.phase, CombatPhase::Stab);
    EXPECT_EQ(world.character.combat.lastAction, CombatAction::Stab);
    EXPECT_EQ(world.character.combat.actionCounter, 2u);
}

// One shot takes 0.18 s and the pump that follows 0.7 s, which together make the 0.88 s cooldown.
// The pump starts by itself and counts as an action but not as a shot, so the two counters part.
TEST(WeaponActions, ShotPumpAndTheNextShot)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 3);
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    EXPECT_EQ(message, "");
    const CombatState& combat = world.character.combat;
    EXPECT_EQ(world.hotbar[weaponSlot].loadedShells, 2);
    EXPECT_EQ(combat.phase, CombatPhase::Shot);
    EXPECT_EQ(combat.cooldown, 0.88f);
    EXPECT_EQ(combat.shotCounter, 1u);
    EXPECT_EQ(combat.actionCounter, 1u);
    ASSERT_EQ(world.combatEffects.size(), 1u);
    // A shot uses one shell and adds one effect, which holds nine impacts.
    EXPECT_EQ(world.combatEffects[0].impacts.size(), 9u);

    world.stepCombat(0.18f);
    EXPECT_EQ(combat.phase, CombatPhase::Pump);
    EXPECT_EQ(combat.lastAction, CombatAction::Pump);
    EXPECT_EQ(combat.actionCounter, 2u);
    // This brings the total to 0.78 s, so 0.1 s of cooldown is left and the next shot is still
    // refused.
    stepFor(world, 0.6f, 0.2f);
    EXPECT_FALSE(world.attackWithWeapon(message, false));
    EXPECT_EQ(message, "Wait for the current action to finish.");
    // The extra millisecond makes sure rounding in the earlier steps leaves no trace of cooldown.
    world.stepCombat(0.101f);
    EXPECT_EQ(combat.phase, CombatPhase::Idle);
    EXPECT_EQ(combat.cooldown, 0.0f);
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    EXPECT_EQ(world.hotbar[weaponSlot].loadedShells, 1);
    EXPECT_EQ(combat.shotCounter, 2u);
}

// One call loads shell after shell until the gun is full, taking 0.72 s for each. The two toolbar
// shells go first, then three of the ten in the pack, which leaves seven.
TEST(WeaponActions, ReloadTakesFivePhasesHotbarShellsFirst)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 0);
    world.hotbar[5] = shells(2);
    ASSERT_TRUE(world.pack.addItems(shells(10)));
    // Aim is switched on first so that the check after the reload shows it being dropped.
    world.setShotgunAim(true);
    std::string message;
    ASSERT_TRUE(world.reloadShotgun(message));
    const CombatState& combat = world.character.combat;
    EXPECT_FALSE(combat.aiming);
    EXPECT_EQ(combat.phase, CombatPhase::Loading);
    EXPECT_EQ(combat.lastAction, CombatAction::LoadShell);
    struct After {
        int32_t loaded;
        int32_t hotbarShells;
        int32_t packShells;
    };
    const After phases[] = {{1, 1, 10}, {2, 0, 10}, {3, 0, 9}, {4, 0, 8}, {5, 0, 7}};
    for (const After& after : phases) {
        EXPECT_EQ(combat.phase, CombatPhase::Loading);
        // Three steps of 0.24 s end exactly one phase, so each row shows the counts after one more
        // shell.
        stepFor(world, 0.72f, 0.24f);
        EXPECT_EQ(world.hotbar[weaponSlot].loadedShells, after.loaded);
        EXPECT_EQ(world.hotbar[5].count, after.hotbarShells);
        ASSERT_EQ(world.pack.entries.size(), 1u);
        EXPECT_EQ(world.pack.entries[0].item.count, after.packShells);
    }
    // The used-up stack becomes a blank record; a shell record with count 0 would not compare
    // equal.
    EXPECT_EQ(world.hotbar[5], ItemRecord{});
    EXPECT_EQ(combat.phase, CombatPhase::Idle);
    // Each shell loaded counts as an action of its own.
    EXPECT_EQ(combat.actionCounter, 5u);
}

// A shell moves into the gun when its 0.72 s phase ends, so an attack after 0.5 s finds the two
// shells that were there before, fires one and leaves the toolbar stack at three.
TEST(WeaponActions, AnAttackDuringLoadingEndsIt)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 2);
    world.hotbar[5] = shells(3);
    std::string message;
    ASSERT_TRUE(world.reloadShotgun(message));
    stepFor(world, 0.5f, 0.25f);
    ASSERT_TRUE(world.attackWithWeapon(message, false));
    EXPECT_EQ(world.character.combat.phase, CombatPhase::Shot);
    EXPECT_EQ(world.hotbar[weaponSlot].loadedShells, 1);
    EXPECT_EQ(world.hotbar[5].count, 3);
    // Long enough for the 0.88 s shot and pump to finish. The stack still holds three shells
    // afterwards, so the broken-off reload does not start again by itself.
    stepFor(world, 1.0f, 0.25f);
    EXPECT_EQ(world.character.combat.phase, CombatPhase::Idle);
    EXPECT_EQ(world.hotbar[5].count, 3);
}

}  // namespace
}  // namespace korvale
