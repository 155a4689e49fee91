#pragma once

#include "sim/characters/character_state.h"

namespace korvale {

struct SkinnedMeshBuilder;

// Appends the skin head with its modelled face (eyes, brows, ears, nose, nostrils,
// lips) to the avatar's head mesh, and the short hair with its temple tufts when the
// head clothing slot is empty. The head's lowest ring blends neck and head by height;
// everything else follows the head joint alone. No vertex keeps cloth kind 5.
void addAvatarHead(SkinnedMeshBuilder& head, const CharacterState& state);

}  // namespace korvale
