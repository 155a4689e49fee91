// The acting player's weapon actions. Checks run in a fixed order and touch nothing;
// the World changes only after the last one passed. Attacks only start timed phases
// (the combat step advances them), except the shot, whose pellets fly at once.

#include <cstdint>
#include <string>

#include "sim/characters/combat_state.h"
#include "sim/collision/posture.h"
#include "world/world.h"

namespace korvale {

namespace {

// World::reloadShotgun refuses once this count is reached, so a load can start with 0 to 4 shells
// in the gun and not with 5.
constexpr int32_t maxLoadedShells = 5;

// Checks just the slot range and returns a pointer into the hotbar itself, not a copy. The slot
// may hold something else since it was selected, so callers still compare kind and count with the
// combat state.
const ItemRecord* heldWeapon(const World& world)
{
    const int32_t slot = world.character.combat.hotbarSlot;
    // The cast turns a negative slot such as -1 into a huge unsigned number, so one comparison
    // rejects both ends before the array is indexed.
    if (static_cast<uint32_t>(slot) > 6u) {
        return nullptr;
    }
    return &world.hotbar[static_cast<std::size_t>(slot)];
}

bool onFootAndAlive(const World& world)
{
    return world.health > 0.0f && !world.isPlayerSeated()
           && (world.character.posture == Posture::Standing || world.character.posture == Posture::Crouching);
}

}  // namespace

bool World::selectWeapon(int32_t hotbarSlot, std::string& message)
{
    message.clear();
    // -1 is the request to hold no weapon. It succeeds with an empty message.
    if (hotbarSlot == -1) {
        clearCombatState();
        return true;
    }
    if (static_cast<uint32_t>(hotbarSlot) > 6u) {
        message = "Select a machete or shotgun from your toolbar.";
        return false;
    }
    const ItemRecord& item = hotbar[static_cast<std::size_t>(hotbarSlot)];
    // The count must be exactly 1, so an empty slot is refused too. A refusal leaves the combat
    // state alone and the earlier weapon stays selected.
    if (!isWeaponKind(item.kind) || item.count != 1) {
        message = "Select a machete or shotgun from your toolbar.";
        return false;
    }
    CombatState& combat = character.combat;
    // Selecting the same slot and kind again changes nothing, so a running phase or aim carries
    // on. The same slot with another weapon kind counts as a new weapon.
    if (combat.hotbarSlot != hotbarSlot || combat.weaponKind != item.kind) {
        // A new weapon starts idle but keeps the cooldown, so switching cannot beat it.
        combat.aiming = false;
        combat.meleeHitDone = false;
        combat.phase = CombatPhase::Idle;
        combat.phaseTime = 0.0f;
        combat.phaseDuration = 0.0f;
        combat.hotbarSlot = hotbarSlot;
        combat.weaponKind = item.kind;
    }
    return true;
}

bool World::setShotgunAim(bool wanted)
{
    CombatState& combat = character.combat;
    const ItemRecord* held = heldWeapon(*this);
    // The flag is worked out afresh on each call, so a request that fails any of these conditions
    // also ends an aim already held.
    combat.aiming = wanted && held != nullptr && combat.weaponKind == kindValue(ItemKind::PumpShotgun) &&
                    held->kind == kindValue(ItemKind::PumpShotgun) && held->count == 1 && onFootAndAlive(*this);
    return combat.aiming;
}

bool World::attackWithWeapon(std::string& message, bool secondary)
{
    message.clear();
    // The slot is indexed further down without a range check of its own, so this test has to come
    // first.
    if (!isWeaponReady()) {
        message = "Stand or crouch on foot with a weapon equipped.";
        return false;
    }
    CombatState& combat = character.combat;
    // Loading is not in this list and reloadShotgun sets no cooldown, so an attack can break off a
    // shell load by overwriting its phase.
    if (combat.cooldown > 0.0f || combat.phase == CombatPhase::Slash || combat.phase == CombatPhase::Shot
        || combat.phase == CombatPhase::Pump || combat.phase == CombatPhase::Stab) {
        message = "Wait for the current action to finish.";
        return false;
    }
    ItemRecord& weapon = hotbar[static_cast<std::size_t>(combat.hotbarSlot)];
    if (weapon.condition <= 0.0f) {
        message = "This weapon is broken.";
        return false;
    }
    // The swing is only started here. Clearing meleeHitDone lets it land a hit of its own, and the
    // cooldown equals the phase length.
    if (combat.weaponKind == kindValue(ItemKind::Machete)) {
        const MeleeAttackProfile profile = meleeAttackProfile(secondary);
        combat.phase = secondary ? CombatPhase::Stab : CombatPhase::Slash;
        combat.phaseTime = 0.0f;
        combat.phaseDuration = profile.duration;
        combat.meleeHitDone = false;
        combat.cooldown = profile.duration;
        ++combat.actionCounter;
        combat.lastAction = secondary ? CombatAction::Stab : CombatAction::Slash;
        return true;
    }
    if (secondary) {
        message = "Use aim for a shotgun secondary action.";
        return false;
    }
    // An empty gun still counts as an action: it returns true although the message is filled, so
    // callers can't read a message as failure.
    if (weapon.loadedShells <= 0) {
        combat.phase = CombatPhase::Idle;
        combat.phaseTime = 0.0f;
        combat.phaseDuration = 0.0f;
        combat.cooldown = 0.25f;
        ++combat.actionCounter;
        combat.lastAction = CombatAction::DryFire;
        message = "Shotgun is empty. Reload with 12-gauge shells.";
        return true;
    }
    // The shell is spent and the state set before the pellets are resolved. The cooldown of 0.88
    // outlasts the 0.18 shot phase by 0.70.
    --weapon.loadedShells;
    combat.phase = CombatPhase::Shot;
    combat.phaseTime = 0.0f;
    combat.phaseDuration = 0.18f;
    combat.cooldown = 0.88f;
    combat.lastAction = CombatAction::Shot;
    ++combat.actionCounter;
    ++combat.shotCounter;
    resolveShotgunBlast();
    return true;
}

bool World::reloadShotgun(std::string& message)
{
    message.clear();
    CombatState& combat = character.combat;
    const ItemRecord* held = heldWeapon(*this);
    if (held == nullptr || !isWeaponKind(combat.weaponKind) || held->kind != combat.weaponKind || held->count != 1
        || combat.weaponKind != kindValue(ItemKind::PumpShotgun) || !onFootAndAlive(*this)) {
        message = "Stand or crouch on foot with the shotgun equipped.";
        return false;
    }
    if (combat.phase != CombatPhase::Idle || combat.cooldown > 0.0f) {
        message = "Finish the current action before reloading.";
        return false;
    }
    if (held->loadedShells > maxLoadedShells - 1) {
        message = "Shotgun is fully loaded.";
        return false;
    }
    if (!hasShotgunShells()) {
        message = "You need 12-gauge shells in your inventory or toolbar.";
        return false;
    }
    // No shell moves yet and loadedShells is unchanged; this starts a timed phase and drops the
    // aim.
    combat.aiming = false;
    combat.phase = CombatPhase::Loading;
    combat.phaseTime = 0.0f;
    combat.phaseDuration = 0.72f;
    ++combat.actionCounter;
    combat.lastAction = CombatAction::LoadShell;
    return true;
}

bool World::hasShotgunShells() const
{
    for (const ItemRecord& item : hotbar) {
        if (item.kind == kindValue(ItemKind::BuckshotShells) && item.count > 0) {
            return true;
        }
    }
    for (const InventoryEntry& entry : pack.entries) {
        if (entry.item.kind == kindValue(ItemKind::BuckshotShells) && entry.item.count > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace korvale
