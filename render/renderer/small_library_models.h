#pragma once
// The small pieces the renderer's set-up builds itself and the draw passes place on
// their own: seat, shell, hit mark, needle, tomato plant and fruit, the dashboard
// control panel with its key, knob and cable, the parking lever, and the world items
// drawn from a model of their own. Each in its own frame, metres, y up. Pure: CPU
// lists only.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// The seat size the compact seat is modelled at, metres.
constexpr Vector3 compactSeatModelSize{0.46f, 0.58f, 0.59f};

// The compact seat as modelled: rails, cushion, tilted back, stitching and seams.
MeshBuilder buildCompactSeatShape();
// Multiplies every position by scale and divides every normal by it, renormalised;
// a zero normal stays zero. scale must have no zero component.
void stretchMesh(MeshBuilder& mesh, Vector3 scale);
// The shape stretched so that its modelled size becomes the default Driver seat's.
MeshBuilder buildCompactSeatMesh();

MeshBuilder buildShotgunShellMesh();
MeshBuilder buildDummyHitMarkMesh();
MeshBuilder buildGaugeNeedleMesh();
// White, for the draw pass to tint by ripeness.
MeshBuilder buildTomatoMesh();
// Stem, eight branches with their leaves, the six fruit stalks, the stake and ties.
MeshBuilder buildTomatoPlantMesh();
MeshBuilder buildControlPanelMesh();
MeshBuilder buildControlKeyMesh();
MeshBuilder buildControlKnobMesh();
// Anchored under the panel and turned into the panel's frame.
MeshBuilder buildControlCableMesh();
MeshBuilder buildParkingLeverBaseMesh();
MeshBuilder buildParkingLeverArmMesh();
// Always the same rock: generator state 94571.
MeshBuilder buildStoneMesh();
MeshBuilder buildChestHardwareMesh();
MeshBuilder buildDryWoodMesh();
MeshBuilder buildCampRadioMesh();
// Wood chips around a chopped trunk and the cut face on it.
MeshBuilder buildTreeCutFaceMesh();
// A coiled wire ring, open over one stretch, with seven loose wire ends: 262 quads.
MeshBuilder buildFlaggedItemMesh();

}  // namespace korvale
