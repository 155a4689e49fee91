#pragma once

#include "sim/characters/character_state.h"

namespace korvale {

struct Bandit;

// How a bandit is drawn, as the body state the player avatar is posed from: its outfit
// (conditions 25), gait and machete swing; a dead bandit lies on its back unarmed.
// Every field of state is replaced.
void describeBanditAvatar(CharacterState& state, const Bandit& bandit);

}  // namespace korvale
