#pragma once
// Flat sheet-steel panels of the bus and trailer parts, and the conventions every
// bus part model shares: metres, y up, x across the bus, the bus's front toward -z,
// each model in its part's own frame. Painted faces take the bus paint; kinds are
// 20 painted sheet (both faces), 21 bare or dark metal fittings, 22 black rubber and
// plastic, 24 glass glints and amber lenses, 25 rust, 27 headlamp lenses.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/perforated_patch.h"

namespace korvale {

// The bus and trailer palette.
inline constexpr uint32_t busPaint = packColor(187, 150, 55);
inline constexpr uint32_t busPanelBack = packColor(166, 164, 143);
inline constexpr uint32_t busDarkMetal = packColor(75, 79, 70);
inline constexpr uint32_t busFrameMetal = packColor(77, 81, 72);
inline constexpr uint32_t busBlack = packColor(43, 47, 43);
inline constexpr uint32_t busFrameBlack = packColor(44, 48, 43);
inline constexpr uint32_t busBright = packColor(143, 147, 131);
inline constexpr uint32_t busBrightStrip = packColor(159, 160, 139);
inline constexpr uint32_t busRubber = packColor(34, 37, 32);
inline constexpr uint32_t busMarkerPlate = packColor(174, 166, 119);
inline constexpr uint32_t busGlass = packColor(143, 164, 158);

// One panel as its surface callback reads it. The front face is the plane through
// the centre, facing normal = axisU x axisV; the back lies the thickness behind it.
struct BodyPanelSurface {
    uint32_t frontColor = 0;
    uint32_t backColor = 0;
    Vector3 centre{};
    Vector3 axisU{};     // width direction, unit length expected
    Vector3 axisV{};     // height direction, z always 0
    Vector3 normal{};    // axisU x axisV, unit unless that is zero
    float width = 0;     // metres along axisU
    float height = 0;    // metres along axisV
    float thickness = 0; // metres
    std::vector<CorrosionHole> holes;  // in panel parameters (u along U, v along V)
};

// The panel's holes: none for seed 0 or a rust level below 0.43; one across the
// lower border (0.065 x 0.07 parameter radii, its u from the seed) from 0.43; from
// 0.72 that hole widens to 0.12 and a second opens near the lower right corner.
std::vector<CorrosionHole> bodyPanelHoles(uint32_t seed, float rustLevel);

// The surface callback: panel point (u, v) in 0..1 on face 0 (front) or 1 (back);
// kind 20, uv (u, v), extra the rust value at the point.
MeshVertex bodyPanelVertex(const BodyPanelSurface& panel, Vector2 point, int face);

// Appends one panel: 5 rows by 8 columns of cells (refined under holes) on both
// faces, then the bands closing its four borders. 368 triangles without holes.
// axisV gives V's x and y; seed and rust level are the part finish's weather seed
// and second wear value.
void addBodyPanel(MeshBuilder& builder, uint32_t frontColor, uint32_t backColor, Vector3 centre, Vector3 axisU,
                  Vector2 axisV, float width, float height, float thickness, uint32_t seed, float rustLevel);

}  // namespace korvale
