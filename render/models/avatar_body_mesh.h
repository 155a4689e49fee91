#pragma once

#include <array>
#include <cstdint>

#include "sim/characters/character_state.h"

namespace korvale {

struct SkinnedMeshBuilder;

// Appends the rest-pose body (torso, arms, hands, hips, legs and feet, with the
// torso, legs, feet and hands garments of clothing painted on) to body and its neck
// to head, every vertex bound to the avatar rig. torsoGarmentOnly: only the torso
// faces and the arms down to the sleeve end (and the neck); legsGarmentOnly: no torso
// faces and no neck, legs down to the garment's lower edge, no sole caps. Callers of
// the garment modes keep the non-skin triangles; no caller sets both.
void buildAvatarBodyMesh(SkinnedMeshBuilder& body, SkinnedMeshBuilder& head,
                         const std::array<int32_t, clothingSlotCount>& clothing, bool torsoGarmentOnly,
                         bool legsGarmentOnly);

}  // namespace korvale
