#pragma once
// The two rigid wildlife rigs: the jackrabbit and the first coyote, kept beside
// the skinned one for comparison. Thirteen small static part models each, lofted
// from ring tubes with ellipsoid and tube details.

#include "render/mesh/mesh_builder.h"
#include "render/models/creature_rig.h"

namespace korvale {

// The triangle list of one part (0..12, creature_rig.h) of the jackrabbit or the
// coyote rig, in that part's own frame, before the fur variation.
MeshBuilder buildCreaturePartMesh(bool jackrabbit, int part);

// Scales R, G and B of every kind 19 (fur) vertex by 0.985 + 0.018 sin(17x + 13y +
// 11z) of its position, truncated; other kinds keep their colours.
void applyFurVariation(MeshBuilder& mesh);

// Clears the rig and fills it with the jackrabbit rig when the flag is set, else
// the first coyote rig: 13 uploaded static part models and their pivots, no skin.
// If a part fails, the parts already uploaded are unloaded and the error goes on.
// Main thread only (it uploads).
CreatureRig& buildCreatureRig(CreatureRig& rig, bool jackrabbit);

}  // namespace korvale
