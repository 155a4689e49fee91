#pragma once
// The building parts that carry motion in player-built vehicles: the bearing (its
// collar turns about y), the handlebar and the drive shaft.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// The collar colour: every vertex of the bearing's rotor carries it, no other does.
constexpr uint32_t bearingCollarColor = packColor(211, 137, 58);

// Appends kind 20 (bearing, axis y), 21 (handlebar, stem along y) or 22 (drive
// shaft, axis z); nothing for any other kind.
void addMechanicalPartModel(MeshBuilder& builder, int32_t partKind);

// A flat ring about the y axis between heights y0 < y1 and two radii, 32 segments
// of four quads each: outer wall, bore (in boreColor), top face, bottom face.
void addBearingRing(MeshBuilder& builder, uint32_t boreColor, uint32_t color, float y0, float y1, float outerRadius,
                    float innerRadius);

// Keeps one half of a built bearing, vertex order unchanged: selector 1 keeps only
// the collar-coloured rotor, any other nonzero selector everything else; 0 keeps
// all. Primitives colour all three corners of a triangle alike, so whole
// triangles go.
void splitBearingModel(MeshBuilder& builder, int selector);

}  // namespace korvale
