#pragma once
// Corrugated and flat metal sheets: a closed two-sided shell with seeded corrosion
// holes, cropped to the window an offcut keeps of its uncut sheet so that every
// offcut shows the same corrugation phase, holes and rust as the whole sheet.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/perforated_patch.h"
#include "sim/construction/part_kind.h"
#include "world/finish.h"
#include "world/vec.h"

namespace korvale {

// What the surface callback reads for one sheet; lengths are of the uncut sheet.
struct SheetParameters {
    double phaseScale = 0;  // 2 pi x 8 x lengthX: eight corrugations per metre
    bool flat = false;
    float depth = 0;        // metres, envelope from the lowest back to the highest front point
    double lengthX = 1;     // metres across the corrugations, 0.01..16
    double lengthZ = 1;     // metres along the ribs, 0.01..16
    float thickness = 0;    // metres of metal
    uint32_t backColor = packColor(94, 101, 95);
    uint32_t frontColor = packColor(139, 147, 139);
    std::vector<CorrosionHole> holes;
};

// The holes a sheet's finish gives: none for seed 0 or a rust level under 0.43,
// one up to 0.72, two from 0.72; in parameter units of the uncut sheet.
std::vector<CorrosionHole> sheetMetalHoles(uint32_t seed, float rustLevel);

// The surface callback: the sheet point at `point` (u across, v along the ribs) on
// face 0 (front) or 1 (back), centred on the uncut sheet, in metres.
MeshVertex sheetSurfaceVertex(const SheetParameters& sheet, int face, Vector2 point);

// The triangle list of a sheet of part kind FlatMetalSheet (any other kind gives
// the corrugated sheet), its finish (seed, wearB as rust level, crop window) and
// size in metres (any extent <= 0 or not finite: the kind's default). The model
// spans -0.5..0.5 in x and z over the crop window; scaling it by (size x,
// size y / default depth, size z) restores metres. Cut edges stay open.
MeshBuilder buildSheetMetalMesh(PartKind kind, const Finish& finish, const Vec3& size);

// That list uploaded as one static mesh in a one-mesh model the caller owns and
// unloads. Main thread only (it uploads).
Model buildSheetMetalModel(PartKind kind, const Finish& finish, const Vec3& size);

}  // namespace korvale
