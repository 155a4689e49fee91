/*
 * Decides what counts as a weapon, which weapon states are legal and when a weapon may be used.
 * isValidCombatState judges the state's own fields alone, while World::isWeaponReady compares the
 * state with the hotbar item, health, seat and posture. World::stepCombat asks isWeaponReady on
 * each step that passes its time check and calls clearCombatState when the answer is no.
 */
#include "sim/characters/combat_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/collision/posture.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

// Longest phase, cooldown and phase time a valid state holds, seconds.
constexpr float maxCombatTimer = 2.0f;

bool isTimer(float seconds)
{
    return std::isfinite(seconds) && seconds >= 0.0f && seconds <= maxCombatTimer;
}

}  // namespace

bool isWeaponKind(int32_t itemKind)
{
    return itemKindFacts(itemKind).isWeapon;
}

bool isToolOrWeaponKind(int32_t itemKind)
{
    // The kind table's tool column marks the weapons too.
    return itemKindInfo(itemKind).isTool;
}

bool isValidCombatState(const CombatState& state)
{
    if (state.weaponKind != kindValue(ItemKind::Empty) && !isWeaponKind(state.weaponKind)) {
        return false;
    }
    // Slot -1 and the Empty kind go together: slot 2 without a weapon fails, and so does slot -1
    // with one.
    if (state.hotbarSlot < -1 || state.hotbarSlot > 6 || (state.hotbarSlot == -1) != (state.weaponKind == kindValue(ItemKind::Empty))) {
        return false;
    }
    // The unsigned cast turns negative values into huge ones, so one comparison checks both ends
    // of the range.
    if (static_cast<uint32_t>(state.phase) > 5u || static_cast<uint32_t>(state.lastAction) > 6u) {
        return false;
    }
    if (!isTimer(state.phaseTime)) {
        return false;
    }
    // The small allowance accepts a phase time that rounding has carried just past the duration.
    if (!(state.phaseTime <= state.phaseDuration + 0.0001f) || !isTimer(state.phaseDuration)) {
        return false;
    }
    return isTimer(state.cooldown);
}

float combatPhaseProgress(const CombatState& state)
{
    // Written as a negation so that a NaN duration also gives 0.
    if (!(state.phaseDuration > 0.0f)) {
        return 0.0f;
    }
    return std::clamp(state.phaseTime / state.phaseDuration, 0.0f, 1.0f);
}

MeleeAttackProfile meleeAttackProfile(bool stab)
{
    if (stab) {
        return MeleeAttackProfile{0.58f, 0.24f, 1.08f, 16.0f, 0.0f};
    }
    return MeleeAttackProfile{0.68f, 0.27f, 0.95f, 25.0f, 0.27f};
}

void World::clearCombatState()
{
    // The cooldown, counters and last action stay, so that dropping and taking up a
    // weapon cannot start an attack early or replay the last one.
    CombatState& combat = character.combat;
    combat.weaponKind = 0;
    combat.hotbarSlot = -1;
    combat.aiming = false;
    combat.meleeHitDone = false;
    combat.phase = CombatPhase::Idle;
    combat.phaseTime = 0.0f;
    combat.phaseDuration = 0.0f;
}

bool World::isWeaponReady() const
{
    const CombatState& combat = character.combat;
    // Slot -1 becomes a huge unsigned number, so an unarmed state never indexes the hotbar.
    if (static_cast<uint32_t>(combat.hotbarSlot) > 6u || !isWeaponKind(combat.weaponKind)) {
        return false;
    }
    const ItemRecord& held = hotbar[static_cast<std::size_t>(combat.hotbarSlot)];
    if (held.kind != combat.weaponKind || held.count != 1 || !(health > 0.0f) || isPlayerSeated()) {
        return false;
    }
    return character.posture == Posture::Standing || character.posture == Posture::Crouching;
}

}  // namespace korvale
