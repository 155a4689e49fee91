#pragma once
// How the world pass places animals drawn from rigid part models, kept apart from
// the drawing so the matrices can be checked without a window.

#include <array>
#include <cstdint>

#include "gfx/types.h"
#include "render/models/creature_rig.h"

namespace korvale {

struct WildlifeAnimal;

// Which wildlife rig draws the animal: 2 the preserved coyote for a coyote whose id
// is preservedCreature, 1 the revised coyote for any other coyote, 0 the jackrabbit
// for every other kind.
int32_t wildlifeRigIndex(const WildlifeAnimal& animal, uint64_t preservedCreature);

// The base matrix of an animal: turned by its heading about y, at position (render
// space) raised by its body bob. rig is wildlifeRigIndex's answer.
Matrix creatureBaseTransform(const WildlifeAnimal& animal, Vector3 position, int32_t rig);

// The 13 part matrices, in model order, of a rigidly drawn animal (rig 0 or 2) under
// its base matrix; pivots are the rig's part pivots.
std::array<Matrix, creatureRigPartCount> rigidCreatureTransforms(
    const WildlifeAnimal& animal, const Matrix& base, const std::array<Vector3, creatureRigPartCount>& pivots,
    int32_t rig);

}  // namespace korvale
