// The combat step advances the acting player's phase clock through at most four phase
// ends per call, strikes with the machete once at its hit time and feeds one shell per
// loading phase. The shot itself is resolved by resolveShotgunBlast at the trigger pull.
// Hit volumes are gathered once per swing or shot and shared by all of its rays.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "sim/characters/aim.h"
#include "sim/characters/combat_state.h"
#include "sim/characters/weapon_hits.h"
#include "world/world.h"

namespace korvale {

namespace {

// Seconds one call may advance; the rest of a longer frame is dropped, not carried over.
constexpr float maxCombatStep = 0.25f;
constexpr int maxPhaseEndsPerStep = 4;
constexpr float loadingPhase = 0.72f;
constexpr float pumpPhase = 0.7f;
constexpr int pelletCount = 9;
constexpr float pelletRange = 65.0f;
constexpr float pelletDamage = 12.0f;
// Order of the slash's blade rays: the centre, then alternately to each side.
constexpr int slashRaySteps[] = {0, -1, 1, -2, 2, -3, 3};

void endPhase(CombatState& combat)
{
    combat.phase = CombatPhase::Idle;
    combat.phaseTime = 0.0f;
    combat.phaseDuration = 0.0f;
}

// The forward vector turned about the vertical axis by angle radians, unit length.
Vec3 turnedAboutVertical(const Vec3& f, float angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The height part stays as it is. A forward of (0, 0, -1) turned by 0.09 becomes about (0.09,
    // 0, -0.996), so positive angles swing it towards +x.
    const Vec3 v{c * f.x - s * f.z, f.y, s * f.x + c * f.z};
    const float len = static_cast<float>(length(v));
    // A zero or NaN vector cannot be normalised and falls back to -z.
    if (!(len > 0.0f)) {
        return {0.0, 0.0, -1.0};
    }
    return v * (1.0 / static_cast<double>(len));
}

// Moves one shell into the equipped shotgun's magazine; false when the loading must
// end at once because no usable shotgun is held.
bool loadOneShell(World& world)
{
    // True means only that the weapon was usable, not that a shell went in; finishLoadingPhase
    // asks hasShotgunShells whether to go on.
    const CombatState& combat = world.character.combat;
    if (static_cast<uint32_t>(combat.hotbarSlot) > 6u || !isWeaponKind(combat.weaponKind)) {
        return false;
    }
    ItemRecord& weapon = world.hotbar[static_cast<std::size_t>(combat.hotbarSlot)];
    if (weapon.kind != combat.weaponKind || weapon.count != 1 || weapon.loadedShells > 4) {
        return false;
    }
    for (ItemRecord& item : world.hotbar) {
        if (item.kind == kindValue(ItemKind::BuckshotShells) && item.count > 0) {
            // The hotbar is used up before the pack. A stack that reaches zero is reset to a blank
            // record, so no slot keeps a kind with a count of 0.
            if (--item.count == 0) {
                item = ItemRecord{};
            }
            ++weapon.loadedShells;
            return true;
        }
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        if (entry.item.kind == kindValue(ItemKind::BuckshotShells)) {
            ItemRecord taken;
            // The function returns straight after takeItems, so the loop does not walk on through
            // entries the call may have changed.
            if (world.pack.takeItems(entry.id, 1, taken)) {
                ++weapon.loadedShells;
            }
            return true;
        }
    }
    return true;
}

void finishLoadingPhase(World& world)
{
    CombatState& combat = world.character.combat;
    if (!loadOneShell(world)) {
        endPhase(combat);
        return;
    }
    const ItemRecord& weapon = world.hotbar[static_cast<std::size_t>(combat.hotbarSlot)];
    // Loading repeats by itself until the magazine holds five or the shells run out: going from 3
    // to 4 starts another phase, going from 4 to 5 ends it. Each further shell counts as a new
    // action.
    if (weapon.loadedShells <= 4 && world.hasShotgunShells()) {
        combat.phaseTime = 0.0f;
        combat.phaseDuration = loadingPhase;
        ++combat.actionCounter;
        combat.lastAction = CombatAction::LoadShell;
        return;
    }
    endPhase(combat);
}

void resolveMeleeHit(World& world)
{
    const bool stab = world.character.combat.phase == CombatPhase::Stab;
    const MeleeAttackProfile profile = meleeAttackProfile(stab);
    const Vec3 eye = characterHeadPoint(world);
    const Vec3 forward = aimBasis(world).forward;
    const Vec3 hand = characterHandPoint(world);
    // Gathered 1 m beyond the reach because the longest ray below goes 0.4 m beyond it.
    const std::vector<HitVolume> volumes = world.gatherWeaponTargets(profile.reach + 1.0f, eye);
    std::set<uint64_t> animals;
    std::set<uint64_t> bandits;
    std::set<int32_t> dummies;
    std::vector<CombatImpact> impacts;
    const int rays = stab ? 1 : 7;
    for (int i = 0; i < rays; ++i) {
        // The slash's arc of 0.27 gives steps of 0.09 rad, so the seven rays lie at 0, then 0.09,
        // 0.18 and 0.27 to either side. The stab uses the first entry alone, straight ahead.
        const float angle = static_cast<float>(slashRaySteps[i]) * profile.arc / 3.0f;
        const Vec3 d = turnedAboutVertical(forward, angle);
        const WeaponRayHit direct = world.castWeaponRay(volumes, profile.reach, eye, d);
        // The longer ray only looks for animals; for anything else the direct ray's result stands.
        const WeaponRayHit longer = world.castWeaponRay(volumes, profile.reach + 0.4f, eye, d);
        WeaponRayHit result = direct;
        if (longer.animalId != 0) {
            // An animal below the line of the eye rays is reached from the hand.
            const Vec3 v = longer.impact.point - hand;
            const float len = static_cast<float>(length(v));
            const Vec3 u = v * (1.0 / static_cast<double>(len));
            const WeaponRayHit fromHand = world.castWeaponRay(volumes, len, hand, u);
            // Whatever the hand ray meets first takes the blow, even if it is something in front
            // of the animal.
            if (fromHand.impact.surfaceKind != SurfaceKind::Nothing) {
                result = fromHand;
            } else if (len > profile.reach + 0.002f) {
                result = WeaponRayHit{};
            } else {
                // The first hand ray ended right at the found point and may have stopped short of
                // the surface by rounding, so this one goes 2 mm further, though not past the
                // reach.
                result = world.castWeaponRay(volumes, std::min(len + 0.002f, profile.reach), hand, u);
            }
        }
        if (result.animalId != 0) {
            // Each target is struck once per swing however many rays cross it: an animal met by
            // all seven takes 25 damage, not 175.
            if (animals.insert(result.animalId).second) {
                world.applyWeaponHit(result, false, profile.damage);
                impacts.push_back(result.impact);
            }
        } else if (result.banditId != 0) {
            if (bandits.insert(result.banditId).second) {
                world.applyWeaponHit(result, false, profile.damage);
                impacts.push_back(result.impact);
            }
        } else if (result.practiceTargetId != 0) {
            if (dummies.insert(result.practiceTargetId).second) {
                world.applyWeaponHit(result, false, profile.damage);
                impacts.push_back(result.impact);
            }
        } else if (result.impact.surfaceKind != SurfaceKind::Nothing && impacts.empty()) {
            // Other surfaces leave a mark only while nothing else is recorded. As the centre ray
            // goes first, that mark comes from the ray nearest the centre, and a living target or
            // dummy met later is still added.
            impacts.push_back(result.impact);
        }
    }
    // Added even when the impacts are empty, so a swing through the air has its effect too.
    world.addCombatEffect(static_cast<int32_t>(stab ? CombatAction::Stab : CombatAction::Slash), std::move(impacts),
                          eye);
}

// lowbias32 of the shot counter and the world seed: the turn of the pellet spiral.
float patternRotation(uint32_t shotCounter, uint32_t seed)
{
    uint32_t h = shotCounter ^ seed;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    // The two halves are folded into 0..65535 and scaled to a turn below a full circle: 16384
    // gives a quarter, about 1.571 rad. The same counter and seed give the same pattern again.
    const uint32_t v = (h & 0xFFFFu) ^ (h >> 16);
    return static_cast<float>(v) * (1.0f / 65536.0f) * 2.0f * 3.14159265f;
}

}  // namespace

void World::stepCombat(float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    const float step = std::min(dt, maxCombatStep);
    CombatState& combat = character.combat;
    // Runs down before the weapon check, so the cooldown also passes while no weapon is ready.
    combat.cooldown = std::max(0.0f, combat.cooldown - step);
    if (!isWeaponReady()) {
        // A weapon that left its slot, or a bearer who sat, lay down or died, holsters.
        clearCombatState();
        return;
    }
    float remaining = step;
    for (int round = 0; round < maxPhaseEndsPerStep; ++round) {
        if (combat.phase == CombatPhase::Idle || !(remaining > 0.0f)) {
            return;
        }
        // Goes to the phase's end or the step's end, whichever comes first. A shot 0.10 s into its
        // 0.18 s with a 0.25 s step uses 0.08 s here, and the next round gives the other 0.17 s to
        // the pump.
        const float advance = std::min(std::max(0.0f, combat.phaseDuration - combat.phaseTime), remaining);
        combat.phaseTime += advance;
        const bool melee = combat.phase == CombatPhase::Slash || combat.phase == CombatPhase::Stab;
        // Compares with "at or past" because a step can jump over the hit time: a slash going from
        // 0.20 to 0.45 s strikes in that step, although its hit time is 0.27 s.
        if (melee && !combat.meleeHitDone
            && combat.phaseTime >= meleeAttackProfile(combat.phase == CombatPhase::Stab).hitTime) {
            combat.meleeHitDone = true;
            resolveMeleeHit(*this);
        }
        // The tolerance ends a phase that rounding left a hair short of its duration.
        if (combat.phaseDuration > combat.phaseTime + 0.00001f) {
            return;
        }
        switch (combat.phase) {
        case CombatPhase::Loading:
            finishLoadingPhase(*this);
            break;
        case CombatPhase::Shot:
            combat.phase = CombatPhase::Pump;
            combat.phaseTime = 0.0f;
            combat.phaseDuration = pumpPhase;
            ++combat.actionCounter;
            combat.lastAction = CombatAction::Pump;
            break;
        default:
            endPhase(combat);
            break;
        }
        remaining -= advance;
    }
}

void World::resolveShotgunBlast()
{
    const Vec3 eye = characterHeadPoint(*this);
    const Vec3 muzzle = shotgunMuzzlePoint(*this);
    const AimBasis basis = aimBasis(*this);
    const std::vector<HitVolume> volumes = gatherWeaponTargets(pelletRange + 1.0f, eye);
    const Vec3 barrel = muzzle - eye;
    const float barrelLength = static_cast<float>(length(barrel));
    // A ray from the eye to the muzzle finds anything the barrel reaches into or through. All nine
    // pellets then strike that, so holding the muzzle past a wall does not let them start behind
    // it.
    const WeaponRayHit obstruction =
        castWeaponRay(volumes, barrelLength, eye, barrel * (1.0 / static_cast<double>(barrelLength)));
    const bool obstructed = obstruction.impact.surfaceKind != SurfaceKind::Nothing;
    const float phi = patternRotation(character.combat.shotCounter, seed);
    std::vector<CombatImpact> impacts;
    impacts.reserve(pelletCount);
    for (int i = 0; i < pelletCount; ++i) {
        // The square root spreads the pellets evenly over the disc's area: pellet 0 is dead
        // centre, pellet 2 lies at 0.0225 and pellet 8 at the rim, 0.045. Each is turned about
        // 137.5 degrees on from the one before.
        const float rho = i == 0 ? 0.0f : std::sqrt(static_cast<float>(i) * 0.125f) * 0.045f;
        const float theta = static_cast<float>(i) * 2.3999631f + phi;
        const double across = static_cast<double>(rho * std::cos(theta));
        const double above = static_cast<double>(rho * std::sin(theta));
        const Vec3 spread = basis.forward + basis.right * across + basis.up * above;
        const double spreadLength = length(spread);
        const Vec3 d = spreadLength > 0.0 ? spread * (1.0 / spreadLength) : Vec3{0.0, 0.0, -1.0};
        WeaponRayHit hit = obstruction;
        if (!obstructed) {
            // The pellet flies from the muzzle to where the line of sight ends.
            const WeaponRayHit sight = castWeaponRay(volumes, pelletRange, eye, d);
            const Vec3 w = sight.impact.point - muzzle;
            const float len = static_cast<float>(length(w));
            const Vec3 towards = len > 0.0f ? w * (1.0 / static_cast<double>(len)) : d;
            // The extra 2 mm lets the ray reach the surface the eye saw; something nearer the
            // muzzle can still stop the pellet first.
            hit = castWeaponRay(volumes, std::min(len + 0.002f, pelletRange), muzzle, towards);
        }
        // Damage falls in a straight line with distance, from 12 at the start to 6 at 32.5 m, and
        // stays at 2.4 from 52 m on.
        const float damage = pelletDamage * std::max(0.2f, 1.0f - hit.distance / pelletRange);
        applyWeaponHit(hit, true, damage);
        impacts.push_back(hit.impact);
    }
    // The effect starts where the pellet rays did: at the eye when the barrel is obstructed.
    addCombatEffect(static_cast<int32_t>(CombatAction::Shot), std::move(impacts), obstructed ? eye : muzzle);
}

}  // namespace korvale
