/*
 * Keeps combat effects and characters' combat clocks from jumping back when a snapshot lags behind
 * what was already shown. Each round starts with advance, which moves the stored clocks on and
 * empties seen; mergeEffects and smoothCombatState then fold in the snapshot, and
 * dropUnseenCharacters comes last, forgetting characters not smoothed since that advance.
 */
#include "app/core/combat_presentation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "world/world.h"

namespace korvale {

namespace {

// The counter tells two successive actions apart even when weapon, slot and phase agree.
bool sameAction(const CombatState& a, const CombatState& b)
{
    return a.weaponKind == b.weaponKind && a.hotbarSlot == b.hotbarSlot && a.phase == b.phase
           && a.actionCounter == b.actionCounter;
}

// Drops expired effects and those the newest snapshot no longer carries, keeping the
// order of the rest, then keeps only the newest maxCombatEffects.
void removeStaleEffects(std::vector<CombatEffect>& effects, const World& newest)
{
    std::set<uint64_t> carried;
    for (const CombatEffect& effect : newest.combatEffects) {
        carried.insert(effect.id);
    }
    std::erase_if(effects, [&carried](const CombatEffect& effect) {
        // Written as a negated less-than so that an age that is not a number also counts as
        // expired.
        return !(effect.age < combatEffectLifetime) || carried.count(effect.id) == 0;
    });
    if (effects.size() > maxCombatEffects) {
        effects.erase(effects.begin(), effects.end() - static_cast<std::ptrdiff_t>(maxCombatEffects));
    }
}

}  // namespace

void CombatPresentation::advance(float dt)
{
    seen.clear();
    // A negative or non-finite step counts as 0, and a one-second stall moves the clocks by only
    // 0.25.
    const float step = !std::isfinite(dt) || dt < 0.0f ? 0.0f : std::min(dt, 0.25f);
    for (CombatEffect& effect : effects) {
        effect.age += step;
    }
    for (auto& [id, state] : characterStates) {
        state.phaseTime = std::min(state.phaseTime + step, state.phaseDuration);
        state.cooldown = std::max(state.cooldown - step, 0.0f);
    }
}

void CombatPresentation::mergeEffects(World& presented, const World& newest)
{
    for (const CombatEffect& incoming : newest.combatEffects) {
        const auto known = std::find_if(effects.begin(), effects.end(),
                                        [&incoming](const CombatEffect& e) { return e.id == incoming.id; });
        if (known != effects.end()) {
            const float age = std::max(incoming.age, known->age);
            *known = incoming;
            known->age = age;
        } else if (incoming.id > highestEffectId && incoming.age < combatEffectLifetime) {
            effects.push_back(incoming);
        }
        // Raised for refused effects too, so an expired one still in the snapshot cannot return.
        // New ids must arrive in ascending order: after 7, an unknown 6 is ignored.
        highestEffectId = std::max(highestEffectId, incoming.id);
    }
    removeStaleEffects(effects, newest);
    presented.combatEffects = effects;
}

CombatState CombatPresentation::smoothCombatState(int32_t characterId, const CombatState& incoming)
{
    seen.insert(characterId);
    const auto stored = characterStates.find(characterId);
    if (stored == characterStates.end()) {
        characterStates.emplace(characterId, incoming);
        return incoming;
    }
    float phaseTime = incoming.phaseTime;
    float cooldown = incoming.cooldown;
    if (sameAction(stored->second, incoming)) {
        // Within one action, time only runs forward: stored 0.40 against incoming 0.35 shows 0.40,
        // while the cooldown takes the smaller value.
        phaseTime = std::max(incoming.phaseTime, stored->second.phaseTime);
        cooldown = std::min(incoming.cooldown, stored->second.cooldown);
    }
    CombatState shown = incoming;
    shown.phaseTime = std::min(phaseTime, incoming.phaseDuration);
    shown.cooldown = cooldown;
    stored->second = shown;
    return shown;
}

std::size_t CombatPresentation::dropUnseenCharacters()
{
    return std::erase_if(characterStates, [this](const auto& entry) { return seen.count(entry.first) == 0; });
}

}  // namespace korvale
