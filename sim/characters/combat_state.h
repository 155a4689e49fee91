#pragma once

#include <cstdint>

namespace korvale {

// The timed weapon action now running.
enum class CombatPhase : int32_t {
    Idle = 0,
    Slash = 1,    // 0.68 s
    Shot = 2,     // 0.18 s
    Pump = 3,     // 0.7 s, follows a shot
    Loading = 4,  // 0.72 s per shell
    Stab = 5,     // 0.58 s
};

// The most recently started action; Slash, Shot and Stab double as combat-effect kinds.
enum class CombatAction : int32_t {
    None = 0,
    Slash = 1,
    Shot = 2,
    Pump = 3,
    LoadShell = 4,
    DryFire = 5,
    Stab = 6,
};

// A character's weapon state. The default is what unarmed means. The weapon's wear
// and loaded shells live in its hotbar item, not here.
struct CombatState {
    int32_t weaponKind = 0;    // item kind: 0 unarmed, 75 machete, 76 shotgun
    int32_t hotbarSlot = -1;   // 0..6 holding the weapon; -1 unarmed
    bool aiming = false;       // shotgun raised
    CombatPhase phase = CombatPhase::Idle;
    float phaseTime = 0.0f;      // seconds into the running phase
    float phaseDuration = 0.0f;  // seconds the running phase lasts
    float cooldown = 0.0f;       // seconds before another attack may start
    uint32_t actionCounter = 0;  // +1 per started action, wraps
    uint32_t shotCounter = 0;    // +1 per shot, wraps; seeds the pellet pattern
    bool meleeHitDone = false;   // the running slash or stab has resolved its hit
    CombatAction lastAction = CombatAction::None;
    bool operator==(const CombatState&) const = default;
};

// Timing and reach of one machete attack.
struct MeleeAttackProfile {
    float duration = 0.0f;  // seconds the action lasts; also the cooldown it sets
    float hitTime = 0.0f;   // seconds into the action at which the blade strikes
    float reach = 0.0f;     // metres
    float damage = 0.0f;
    float arc = 0.0f;       // radians, half-width of the fan of blade rays; 0 = one ray
    bool operator==(const MeleeAttackProfile&) const = default;
};

// The machete (75) and the shotgun (76).
bool isWeaponKind(int32_t itemKind);

// The hand tools (wrench, hammer, scrap axe, hand saw, assembly tool) and the weapons:
// what the tool slots of the hotbar hold and what a placed tool is made of.
bool isToolOrWeaponKind(int32_t itemKind);

// Weapon, slot, phase, timers and action within their ranges; aiming, the hit flag
// and the counters are free. Saves, snapshots and the server check it.
bool isValidCombatState(const CombatState& state);

// How far the running phase has got, 0..1; 0 when the phase has no duration.
float combatPhaseProgress(const CombatState& state);

// The stab when stab is set, else the slash.
MeleeAttackProfile meleeAttackProfile(bool stab);

}  // namespace korvale
