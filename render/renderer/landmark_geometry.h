#pragma once
// The landmark geometry the renderer's set-up builds itself rather than through a
// model builder: the service station and the water tower at full detail, the
// ground pads under the four landmarks, the far models of the generated site kinds
// and the two unit cubes the building pieces are scaled from. Frame: y up, origin
// on the ground at the site's centre, metres. Pure: CPU lists only.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// An eight-sided prism around (centreX, centreZ) from y0 up to y1 (y0 < y1): the
// outline runs (-a, -bigB), (a, -bigB), (bigA, -b), (bigA, b), (a, bigB), (-a, bigB),
// (-bigA, b), (-bigA, -b); one side quad per edge and a fan from the centre on top
// and underneath, all facing outward. 32 triangles.
void addOctagonPrism(MeshBuilder& builder, uint32_t color, int kind, float centreX, float centreZ, float a,
                     float bigB, float bigA, float b, float y0, float y1);

// Site kind 0: the shop at negative z with its front wall at z = -5, the pump
// canopy in front of it.
MeshBuilder buildStationMesh();
// Site kind 2: the tank on four legs, centred on the origin, its ladder at +x.
MeshBuilder buildWaterTowerMesh();
// The slab under landmark kinds 0 to 3 (y -1.1 to 0); empty for any other kind.
MeshBuilder buildSitePadMesh(int kind);
// The far and horizon model of generated site kinds 4 to 8 and 11 to 13; empty for
// 9, 10 and any other kind.
MeshBuilder buildSiteFarMesh(int kind);
// A 1 m cube centred on the origin: timber (kind 2) for the building pieces, or
// painted metal (kind 3) for the shack roofs.
MeshBuilder buildUnitBoxMesh(bool roof);

}  // namespace korvale
