// The plain sheet is a loft of the hood's nine-point section over five steps
// along the hood, drawn here with the section's own paint bands (darker on the
// lower spans); a holed sheet comes from the perforated hood skin, whose surface
// is light paint throughout. Fittings follow in one fixed order, left before
// right.
#include "render/models/jeep_hood_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/jeep_fixings.h"
#include "render/models/jeep_hood_panel.h"

namespace korvale {

using namespace detail;

namespace {

// These nine points repeat the stations table in jeep_hood_panel.cpp number for number, and the
// two must change together. placeHoodBlotches lays its patches by that other table even when the
// sheet is drawn from this one, so a difference would leave them floating or sunk. The first two
// points share x -0.77 and the last two share 0.77, which makes the outermost spans vertical
// sides.
constexpr std::array<Vector2, 9> section{{{-0.77f, 0.84f},
                                          {-0.77f, 1.058f},
                                          {-0.722f, 1.124f},
                                          {-0.58f, 1.157f},
                                          {0.0f, 1.167f},
                                          {0.58f, 1.157f},
                                          {0.722f, 1.124f},
                                          {0.77f, 1.058f},
                                          {0.77f, 0.84f}}};

const uint32_t paintColor = packColor(134, 125, 91);
const uint32_t lightPaintColor = packColor(151, 141, 104);
const uint32_t undersideColor = packColor(66, 68, 60);
const uint32_t hardwareColor = packColor(115, 116, 103);
const uint32_t rubberColor = packColor(27, 30, 27);

// Outer (face 0) or underside (face 1) vertex at section point j and step s of 5.
MeshVertex sheetVertex(int j, int s, int face, uint32_t outerColor)
{
    const Vector2 p = section[static_cast<std::size_t>(j)];
    const float v = static_cast<float>(s) / 5.0f;
    // The neighbours on either side give the slope at j; at points 0 and 8 the clamp substitutes
    // the point itself, so the slope there is one-sided and the index stays in range.
    const Vector2 before = section[static_cast<std::size_t>(std::max(j - 1, 0))];
    const Vector2 after = section[static_cast<std::size_t>(std::min(j + 1, 8))];
    const float dx = after.x - before.x;
    const float dy = after.y - before.y;
    // Perpendicular to the section's slope, with a small forward tilt because the sheet climbs
    // 0.019 over 1.13 in z, about 0.017. At j = 0, dx is 0 and dy is 0.218, giving (-1, 0, 0); at
    // the crown dy is 0, giving almost straight up.
    const Vector3 normal = normalizedOrZero({-dy, dx, -0.017f * dx});
    // Step 0 is the narrowed, lowered front edge and step 5 the full section at z -0.71. Point 0
    // at step 0 lands at x -0.77 * 0.97 = -0.7469, y 0.84 - 0.019 = 0.821.
    const Vector3 outer{p.x * (0.97f + 0.03f * v), p.y - 0.019f * (1.0f - v), -1.84f + 1.13f * v};
    const float u = static_cast<float>(j) / 8.0f;
    if (face == 0) {
        return makeVertex(outer, normal, u, v, 20, outerColor);
    }
    // The underside is the outer point moved 0.018 against its normal, so the thickness is
    // measured across the sheet and not straight down; on the vertical sides the shift is inward.
    return makeVertex(sub(outer, scale(normal, 0.018f)), negate(normal), u, v, 20, undersideColor);
}

// Holds the builder and the hole list by reference, so it must not outlive either. Its methods
// only append, which makes the call order the order of the fittings in the mesh.
struct Hood {
    MeshBuilder& b;
    const std::vector<CorrosionHole>& holes;
    const Matrix identity = MatrixIdentity();

    void bevelled(uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel)
    {
        b.addBevelledBox(color, kind, centre, size, bevel, identity);
    }
    void tube(uint32_t color, int kind, int sides, Vector3 start, Vector3 end, float r0, float r1 = -1)
    {
        b.addTube(color, kind, sides, true, true, start, end, r0, r1);
    }

    // s is -1 for the left side and 1 for the right; multiplying x by it mirrors each part.
    void side(float s)
    {
        bevelled(undersideColor, 20, {s * 0.743f, 0.838f, -1.27f}, {0.035f, 0.023f, 1.1f}, 0.007f);
        // Follows the middle of the shoulder span from front to rear, its centre about 0.0018
        // outside the sheet. With radius 0.004 it is partly sunk, so no gap shows. Both end points
        // already include the sheet's taper and droop and need new values if either changes.
        b.addSweptTube({{s * 0.7256f, 1.0734f, -1.815f}, {s * 0.7468f, 1.0914f, -0.745f}}, packColor(97, 58, 37), 25, 6,
                       0.004f);
        struct Strap {
            float z;
            float face;  // the sheet's side face at z: 0.77 (0.97 + 0.03 (z + 1.84) / 1.13)
            int rust;
        };
        for (const Strap& strap : {Strap{-1.59f, 0.7520106f, 3}, Strap{-0.94f, 0.7652982f, 4}}) {
            // The strap parts stack outward from the side face: the plate covers -0.001 to 0.013
            // from it, so its back is just inside the sheet, and the rubber tube is centred at
            // 0.016. The heights used here stay on the vertical part of the side.
            const float x = s * (strap.face + 0.016f);
            bevelled(hardwareColor, 21, {s * (strap.face + 0.006f), 0.986f, strap.z}, {0.014f, 0.095f, 0.036f}, 0.004f);
            tube(rubberColor, 22, 10, {x, 0.955f, strap.z}, {x, 1.037f, strap.z}, 0.011f);
            addBoltHead(b, {x, 0.951f, strap.z}, {s, 0, 0}, 0.009f, 0.008f, hardwareColor);
            addBoltHead(b, {x, 1.035f, strap.z}, {s, 0, 0}, 0.009f, 0.008f, hardwareColor);
            b.addBlotch(strap.rust, {s * strap.face, 0.925f, strap.z}, {0, 1, 0}, {0, 0, 1}, {s, 0, 0}, 0.026f, 0.017f);
        }
        // The plate ends at z -0.751 + 0.041 = -0.71, flush with the sheet's rear edge, and covers
        // x 0.40 to 0.56. The pin below runs 0.003 past it at each end.
        bevelled(hardwareColor, 21, {s * 0.48f, 1.15f, -0.751f}, {0.16f, 0.018f, 0.082f}, 0.005f);
        // The pin runs toward +x on both sides: outer to inner end on the left,
        // inner to outer on the right.
        const float pinStart = s < 0 ? -0.563f : 0.397f;
        const float pinEnd = s < 0 ? -0.397f : 0.563f;
        tube(undersideColor, 21, 12, {pinStart, 1.16437f, -0.755f}, {pinEnd, 1.16437f, -0.755f}, 0.016f);
        const float outer = s * 0.532f;
        const float inner = s * 0.428f;
        // Both branches list x in rising order, -0.532 then -0.428 on the left and 0.428 then
        // 0.532 on the right, so the bolts are appended left to right on either side instead of
        // mirrored.
        for (const float x : s < 0 ? std::array<float, 2>{outer, inner} : std::array<float, 2>{inner, outer}) {
            addBoltHead(b, {x, 1.162f, -0.729f}, {0, 1, 0}, 0.009f, 0.006f, hardwareColor);
        }
    }

    void underFrame()
    {
        bevelled(undersideColor, 20, {0, 1.115f, -1.59f}, {1.3f, 0.038f, 0.075f}, 0.012f);
        bevelled(undersideColor, 20, {0, 1.115f, -0.96f}, {1.3f, 0.038f, 0.075f}, 0.012f);
        // The spine covers z -1.625 to -0.935 and so runs into both cross-members, leaving no gap
        // at the joints. Its top is at 1.132, 0.002 below theirs, which keeps the top faces from
        // coinciding.
        bevelled(undersideColor, 20, {0, 1.112f, -1.28f}, {0.065f, 0.04f, 0.69f}, 0.012f);
        // The half width of 0.745 ends inside the side rails, which cover x 0.7255 to 0.7605, so
        // the bar must be resized if the rails move.
        bevelled(undersideColor, 21, {0, 0.832f, -1.28f}, {1.49f, 0.024f, 0.085f}, 0.004f);
        addBoltHead(b, {-0.705f, 0.845f, -1.28f}, {0, 1, 0}, 0.014f, 0.011f, hardwareColor);
        addBoltHead(b, {0.705f, 0.845f, -1.28f}, {0, 1, 0}, 0.014f, 0.011f, hardwareColor);
    }

    void grille()
    {
        // The front is toward -z, and each layer reaches further that way than the one before:
        // panel to -1.864, rubber to -1.873, thin bars to -1.879, slats to -1.8975. Changing one
        // depth can hide a layer or open a gap behind it.
        bevelled(paintColor, 20, {0, 0.98f, -1.84f}, {0.97f, 0.294f, 0.048f}, 0.023f);
        bevelled(rubberColor, 22, {0, 0.98f, -1.867f}, {0.87f, 0.247f, 0.012f}, 0.015f);
        for (int k = 0; k <= 32; ++k) {
            b.addBox(packColor(54, 57, 50), 21, {-0.4f + 0.025f * static_cast<float>(k), 0.98f, -1.875f},
                     {0.005f, 0.215f, 0.008f}, identity);
        }
        // Seven slats, centred from x -0.384 to 0.384. They reach from y 0.8515 to 1.1085, so
        // their ends overlap the frame bars below and above by 0.004.
        for (int k = 0; k <= 6; ++k) {
            bevelled(lightPaintColor, 20, {-0.384f + 0.128f * static_cast<float>(k), 0.98f, -1.886f},
                     {0.04f, 0.257f, 0.023f}, 0.01f);
        }
        bevelled(lightPaintColor, 20, {0, 1.117f, -1.88f}, {0.91f, 0.025f, 0.028f}, 0.009f);
        bevelled(paintColor, 20, {0, 0.843f, -1.88f}, {0.91f, 0.025f, 0.028f}, 0.009f);
        for (const float x : {-0.468f, 0.468f}) {
            bevelled(paintColor, 20, {x, 0.98f, -1.87f}, {0.026f, 0.28f, 0.035f}, 0.008f);
            addBoltHead(b, {x, 0.87f, -1.893f}, {0, 0, -1}, 0.008f, 0.006f, hardwareColor);
            addBoltHead(b, {x, 1.09f, -1.893f}, {0, 0, -1}, 0.008f, 0.006f, hardwareColor);
        }
    }

    void bumper()
    {
        // The face and the two flanges form a channel open to the rear; the flanges reach z
        // -2.0675, inside the face plate, so the three boxes join without a seam.
        bevelled(undersideColor, 21, {0, 0.69f, -2.0685f}, {1.96f, 0.12f, 0.035f}, 0.01f);
        bevelled(undersideColor, 21, {0, 0.633f, -2.015f}, {1.96f, 0.018f, 0.105f}, 0.006f);
        bevelled(undersideColor, 21, {0, 0.745f, -2.015f}, {1.96f, 0.018f, 0.105f}, 0.006f);
        for (const float x : {-0.82f, 0.82f}) {
            // The arms start at z -2.025, inside the channel, and their height of 0.095 fills the
            // space between the flanges.
            bevelled(undersideColor, 21, {x, 0.69f, -1.92f}, {0.1f, 0.095f, 0.21f}, 0.008f);
            addBoltHead(b, {x, 0.69f, -2.075f}, {0, 0, -1}, 0.02f, 0.009f, hardwareColor);
        }
    }

    void towBrackets()
    {
        // The strut's long axis rises 34.54 degrees toward the back.
        Matrix strut = MatrixIdentity();
        // Only the y and z terms change, a turn about the x axis, so one matrix serves both sides.
        // The 0.273 length then covers about 0.225 in z and 0.155 in y, joining the block at the
        // bumper to the bolt at z -1.8.
        strut.m5 = 0.8237064f;
        strut.m6 = -0.5670165f;
        strut.m9 = 0.5670165f;
        strut.m10 = 0.8237064f;
        for (const float x : {-0.743f, 0.743f}) {
            bevelled(undersideColor, 21, {x, 0.69f, -2.025f}, {0.08f, 0.09f, 0.09f}, 0.006f);
            b.addBevelledBox(undersideColor, 21, {x, 0.764f, -1.9075f}, {0.055f, 0.025f, 0.273f}, 0.004f, strut);
            const float s = x < 0 ? -1.0f : 1.0f;
            // Six sides narrowing to 0.94 of the radius, 0.012 to 0.01128, make a hexagonal head
            // without the washer that addBoltHead adds.
            tube(hardwareColor, 21, 6, {s * 0.773f, 0.7f, -2.009f}, {s * 0.781f, 0.7f, -2.009f}, 0.012f, 0.01128f);
            tube(hardwareColor, 21, 6, {x, 0.853f, -1.8f}, {x, 0.861f, -1.8f}, 0.012f, 0.01128f);
        }
    }

    void grabHandles()
    {
        for (const float x : {-0.46f, 0.46f}) {
            // The path starts inside the bumper's upper flange, which covers y 0.736 to 0.754,
            // then arches over the top of the face to its front. It has to follow if the bumper
            // moves.
            b.addSweptTube({{x, 0.746f, -1.98f}, {x, 0.782f, -2.005f}, {x, 0.792f, -2.048f}, {x, 0.77f, -2.075f}},
                           hardwareColor, 21, 10, 0.018f);
            addBoltHead(b, {x, 0.755f, -1.97f}, {0, 1, 0}, 0.015f, 0.01f, hardwareColor);
        }
    }
};

}  // namespace

void addPlainHoodSheet(MeshBuilder& builder)
{
    // 8 spans by 5 steps with 4 triangles each make 160, and 2 edge quads per span add 32;
    // vertices are not shared, hence three per triangle.
    builder.reserveRoom(192 * 3);
    for (int j = 0; j < 8; ++j) {
        const uint32_t outerColor = j >= 2 && j <= 6 ? lightPaintColor : paintColor;
        for (int s = 0; s < 5; ++s) {
            const MeshVertex a = sheetVertex(j, s, 0, outerColor);
            const MeshVertex bb = sheetVertex(j, s + 1, 0, outerColor);
            const MeshVertex c = sheetVertex(j + 1, s + 1, 0, outerColor);
            const MeshVertex d = sheetVertex(j + 1, s, 0, outerColor);
            // Wound so that the outer face looks away from the sheet. The underside pair below
            // swaps its last two corners to face the other way; keep the two orders opposite.
            builder.appendTriangle(a, bb, c);
            builder.appendTriangle(a, c, d);
            const MeshVertex ua = sheetVertex(j, s, 1, outerColor);
            const MeshVertex ub = sheetVertex(j, s + 1, 1, outerColor);
            const MeshVertex uc = sheetVertex(j + 1, s + 1, 1, outerColor);
            const MeshVertex ud = sheetVertex(j + 1, s, 1, outerColor);
            builder.appendTriangle(ua, uc, ub);
            builder.appendTriangle(ua, ud, uc);
        }
    }
    for (int j = 0; j < 8; ++j) {
        // Only the positions are read here, so the colour passed as 0 has no effect. The corner
        // order makes this quad face -z, and the reversed order of the next one makes it face +z.
        builder.addQuad(paintColor, 20, sheetVertex(j, 0, 0, 0).position, sheetVertex(j + 1, 0, 0, 0).position,
                        sheetVertex(j + 1, 0, 1, 0).position, sheetVertex(j, 0, 1, 0).position);
        builder.addQuad(paintColor, 20, sheetVertex(j, 5, 0, 0).position, sheetVertex(j, 5, 1, 0).position,
                        sheetVertex(j + 1, 5, 1, 0).position, sheetVertex(j + 1, 5, 0, 0).position);
    }
}

void buildJeepHoodMesh(MeshBuilder& builder, const Finish& finish)
{
    // One hole list drives both the choice of sheet and the patches placed later, so the patches
    // avoid exactly the holes that were cut.
    const std::vector<CorrosionHole> holes = hoodCorrosionHoles(finish);
    builder.reserveRoom(4375 * 3);
    if (holes.empty()) {
        addPlainHoodSheet(builder);
    } else {
        addPerforatedHoodSkin(builder, holes);
    }
    Hood hood{builder, holes};
    hood.side(-1.0f);
    hood.side(1.0f);
    placeHoodBlotches(builder, holes);
    hood.underFrame();
    hood.grille();
    hood.bumper();
    hood.towBrackets();
    hood.grabHandles();
}

}  // namespace korvale
