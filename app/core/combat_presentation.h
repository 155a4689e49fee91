#pragma once
// Combat events and action timers as the client shows them online: effects appear
// once, age on the local clock and never come back; a running action's timers never
// step backwards when a snapshot arrives late.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/characters/combat_effect.h"
#include "sim/characters/combat_state.h"

namespace korvale {

struct World;

// Effects older than this are no longer shown; seconds.
constexpr float combatEffectLifetime = 0.7f;

struct CombatPresentation {
    std::vector<CombatEffect> effects;               // in the order they were added, at most maxCombatEffects
    std::map<int32_t, CombatState> characterStates;  // by character id
    std::set<int32_t> seen;                          // character ids smoothed this frame
    uint64_t highestEffectId = 0;                    // of every effect ever received; 0 at start

    // Starts a frame: ages effects and stored timers by dt seconds (0 when not finite
    // or negative, at most 0.25).
    void advance(float dt);
    // Takes in the effects of the newest snapshot and writes the shown list into the
    // presented World's effects.
    void mergeEffects(World& presented, const World& newest);
    // The state to show for the character: the incoming one, but while the same action
    // goes on its phase time only moves forwards and its cooldown only down.
    CombatState smoothCombatState(int32_t characterId, const CombatState& incoming);
    // Forgets the characters not smoothed since the last advance; how many went.
    std::size_t dropUnseenCharacters();
};

}  // namespace korvale
