/*
 * Builds fixed meshes for vehicle components by adding overlapping boxes, tubes and swept pipes to
 * the caller's MeshBuilder. The public functions wrap the builder in Solids, which supplies the
 * identity matrix and shorthand calls; the diesel also hands it to helpers for the repeated
 * details. Coordinates are constants, or for the radiator and battery fractions of a size picked
 * by kind. Pieces are not joined to one another: they look connected because their positions
 * agree, so moving one usually means moving its neighbours.
 */
#include "render/models/factory_component_models.h"

#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "sim/construction/part_kind.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t dark = packColor(40, 45, 42);
const uint32_t steel = packColor(112, 119, 113);
const uint32_t brass = packColor(159, 125, 71);
const uint32_t engineGreen = packColor(74, 96, 82);
const uint32_t headGreen = packColor(114, 124, 105);
const uint32_t manifoldBrown = packColor(109, 83, 56);
const uint32_t stubBrown = packColor(99, 79, 59);
const uint32_t tankGreen = packColor(108, 116, 91);
const uint32_t canGreen = packColor(109, 119, 76);
const uint32_t fanColor = packColor(130, 129, 109);
const uint32_t injectorGreen = packColor(62, 76, 65);
const uint32_t batteryCase = packColor(42, 49, 42);
const uint32_t capDark = packColor(13, 18, 15);
const uint32_t terminalRed = packColor(180, 55, 37);
const uint32_t labelCream = packColor(239, 230, 190);

// Holds a reference, so it must not outlive the builder. The methods can be const although they
// add geometry, because only the referenced builder changes.
struct Solids {
    MeshBuilder& builder;
    Matrix identity = MatrixIdentity();

    void box(uint32_t color, int kind, Vector3 centre, Vector3 size) const
    {
        builder.addBox(color, kind, centre, size, identity);
    }
    void bevelled(uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel) const
    {
        builder.addBevelledBox(color, kind, centre, size, bevel, identity);
    }
    void tube(uint32_t color, int kind, int segments, Vector3 a, Vector3 b, float r0, float r1 = -1.0f) const
    {
        builder.addTube(color, kind, segments, true, true, a, b, r0, r1);
    }
    // A hex-headed fastener: a short 12-sided washer, then a 6-sided head tapering
    // slightly, both along the line from a through b to c.
    void bolt(uint32_t color, Vector3 a, Vector3 b, Vector3 c, float washer, float head0, float head1) const
    {
        // The callers keep one set of proportions: the washer's radius is 1.35 times the head's
        // and takes a fifth of the total height, and the head narrows to 0.94. For a head of 0.015
        // that gives 0.02025 and 0.0141.
        tube(color, 21, 12, a, b, washer);
        tube(color, 21, 6, b, c, head0, head1);
    }
};

void addCylinderDetails(const Solids& s)
{
    for (int i = 0; i < 6; ++i) {
        // Six stations 0.208 apart run from -0.52 to 0.52, centred on the block.
        const float z = -0.52f + 0.208f * static_cast<float>(i);
        for (const float side : {-1.0f, 1.0f}) {
            s.bevelled(injectorGreen, 21, {0.3f * side, 0.08f, z}, {0.035f, 0.32f, 0.15f}, 0.015f);
        }
        for (const float side : {-1.0f, 1.0f}) {
            const float x = 0.235f * side;
            s.bolt(steel, {x, 0.48f, z}, {x, 0.4828f, z}, {x, 0.494f, z}, 0.02025f, 0.015f, 0.0141f);
        }
        // The last two points lie inside the cylinder head, whose half width is 0.23, so the
        // pipe's end is hidden there.
        s.builder.addSweptTube({{-0.38f, -0.06f, z}, {-0.36f, 0.28f, z}, {-0.2f, 0.4f, z}, {-0.12f, 0.4f, z}}, brass,
                               21, 6, 0.009f);
        // The stub ends at x 0.4, y 0.07, inside the manifold pipe that runs along x 0.41 at the
        // same height. Moving either one alone opens a gap.
        s.tube(stubBrown, 21, 8, {0.3f, 0.14f, z}, {0.4f, 0.07f, z}, 0.052f);
    }
}

// Six blades 60 degrees apart round the line x 0, y -0.04, which is also the axis of the hub tube
// in addDieselEngineModel.
void addFan(const Solids& s)
{
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * pi / 3.0f;
        const float sa = std::sin(a);
        const float ca = std::cos(a);
        // Turned about z so that the blade's long side runs along (sin a, cos a).
        Matrix turn = MatrixIdentity();
        turn.m0 = ca;
        turn.m1 = -sa;
        turn.m4 = sa;
        turn.m5 = ca;
        // Placing and turning use the same angle, so a blade keeps pointing away from the axis:
        // for k = 1 its centre is about (0.139, 0.04). Being 0.29 long at distance 0.16, it
        // reaches from 0.015 to 0.305.
        s.builder.addBox(fanColor, 21, {0.16f * sa, 0.16f * ca - 0.04f, -0.78f}, {0.08f, 0.29f, 0.018f}, turn);
    }
}

void addMounts(const Solids& s)
{
    for (const float side : {-1.0f, 1.0f}) {
        const float x = 0.37f * side;
        const float bx = 0.39f * side;
        for (const float z : {-0.42f, 0.47f}) {
            s.bevelled(steel, 21, {x, -0.39f, z}, {0.2f, 0.09f, 0.16f}, 0.016f);
            // The bracket's underside and the pad's top meet at y -0.435; a change to either
            // height has to keep that.
            s.bevelled(dark, 22, {x, -0.48f, z}, {0.16f, 0.09f, 0.14f}, 0.01f);
            s.bolt(brass, {bx, -0.34f, z}, {bx, -0.3364f, z}, {bx, -0.322f, z}, 0.0324f, 0.024f, 0.02256f);
        }
    }
}

}  // namespace

void addDieselEngineModel(MeshBuilder& builder)
{
    const Solids s{builder};
    // The three body boxes overlap in height so that no seam opens between them: the lowest ends
    // at -0.145, the block spans -0.23 to 0.27 and the head starts at 0.215.
    s.bevelled(dark, 21, {0, -0.3f, 0.08f}, {0.63f, 0.31f, 1.23f}, 0.065f);
    s.bevelled(engineGreen, 20, {0, 0.02f, 0}, {0.58f, 0.5f, 1.3f}, 0.045f);
    s.bevelled(headGreen, 20, {0, 0.35f, 0.02f}, {0.46f, 0.27f, 1.32f}, 0.055f);
    addCylinderDetails(s);
    builder.addSweptTube({{0.41f, 0.07f, -0.57f}, {0.41f, 0.07f, 0.63f}, {0.35f, 0.17f, 0.68f}}, manifoldBrown, 21, 10,
                         0.058f);
    // The hose swept next starts at this drum's outer end, (0.46, 0.24, 0.5), so both must move
    // together.
    s.tube(steel, 21, 18, {0.34f, 0.24f, 0.5f}, {0.46f, 0.24f, 0.5f}, 0.115f);
    builder.addSweptTube({{0.46f, 0.24f, 0.5f}, {0.44f, 0.43f, 0.5f}, {0.05f, 0.5f, 0.39f}, {-0.24f, 0.41f, 0.36f}},
                         dark, 22, 12, 0.045f);
    s.tube(steel, 21, 24, {0, -0.03f, 0.63f}, {0, -0.03f, 0.81f}, 0.27f);
    s.tube(dark, 22, 20, {0, -0.04f, -0.66f}, {0, -0.04f, -0.75f}, 0.12f);
    addFan(s);
    s.bevelled(steel, 21, {-0.34f, -0.02f, -0.38f}, {0.2f, 0.22f, 0.32f}, 0.035f);
    // The belt's path returns to its first point, so the tube closes on itself.
    builder.addSweptTube({{-0.34f, -0.02f, -0.58f},
                          {-0.34f, 0.16f, -0.58f},
                          {0, -0.04f, -0.7f},
                          {-0.34f, -0.18f, -0.58f},
                          {-0.34f, -0.02f, -0.58f}},
                         dark, 22, 6, 0.014f);
    addMounts(s);
    s.tube(brass, 21, 10, {-0.29f, 0.2f, -0.35f}, {-0.5f, 0.2f, -0.35f}, 0.022f);
    // A wider collar that stops 5 mm short of the pipe's end at -0.5, leaving a small tip showing.
    // The fuel tank's outlet is finished the same way.
    s.tube(steel, 21, 8, {-0.475f, 0.2f, -0.35f}, {-0.495f, 0.2f, -0.35f}, 0.032f);
    s.tube(dark, 22, 12, {-0.1f, 0.49f, 0.37f}, {-0.1f, 0.525f, 0.37f}, 0.043f);
}

void addFuelTankModel(MeshBuilder& builder)
{
    const Solids s{builder};
    s.bevelled(tankGreen, 20, {0, -0.016f, 0}, {0.77f, 0.35f, 0.47f}, 0.043f);
    // Two straps wrap the tank, each made of four strips that sink a few millimetres into its
    // faces. The top strip, for example, starts at 0.156 while the tank's top is at 0.159; flush
    // strips would share a plane with the tank and could flicker.
    for (const float x : {-0.255f, 0.255f}) {
        s.bevelled(steel, 21, {x, 0.164f, 0}, {0.045f, 0.016f, 0.454f}, 0.005f);
        s.bevelled(steel, 21, {x, -0.195f, 0}, {0.045f, 0.012f, 0.46f}, 0.004f);
        s.bevelled(steel, 21, {x, -0.015f, -0.239f}, {0.045f, 0.32f, 0.016f}, 0.005f);
        s.bevelled(steel, 21, {x, -0.015f, 0.239f}, {0.045f, 0.32f, 0.016f}, 0.005f);
        for (const float z : {-0.2f, 0.2f}) {
            s.bolt(brass, {x, 0.177f, z}, {x, 0.1794f, z}, {x, 0.189f, z}, 0.0162f, 0.012f, 0.01128f);
        }
    }
    s.tube(steel, 21, 16, {0.25f, 0.164f, 0.15f}, {0.25f, 0.205f, 0.15f}, 0.047f);
    s.tube(dark, 21, 16, {0.25f, 0.205f, 0.15f}, {0.25f, 0.212f, 0.15f}, 0.051f);
    // The disc starts half a millimetre above the cap's top at 0.212, which keeps the two flat
    // faces from coinciding.
    s.tube(capDark, 22, 16, {0.25f, 0.2125f, 0.15f}, {0.25f, 0.213f, 0.15f}, 0.037f);
    s.bevelled(brass, 21, {0.17f, 0.171f, 0.15f}, {0.06f, 0.013f, 0.06f}, 0.009f);
    s.tube(brass, 21, 10, {-0.12f, 0.164f, 0.1f}, {-0.12f, 0.183f, 0.1f}, 0.025f);
    // From here each pipe starts where the one before it ends, on the shared centreline. A bend is
    // therefore written in two calls, and both need the same edit.
    s.tube(brass, 21, 8, {-0.12f, 0.181f, 0.1f}, {-0.07f, 0.181f, 0.1f}, 0.01f);
    s.tube(brass, 21, 10, {-0.07f, 0.181f, 0.1f}, {-0.07f, 0.34f, 0.1f}, 0.018f);
    s.tube(brass, 21, 10, {-0.07f, 0.34f, 0.1f}, {-0.07f, 0.34f, -0.08f}, 0.018f);
    s.tube(brass, 21, 10, {-0.07f, 0.34f, -0.08f}, {-0.52f, 0.34f, -0.08f}, 0.018f);
    s.tube(steel, 21, 8, {-0.495f, 0.34f, -0.08f}, {-0.515f, 0.34f, -0.08f}, 0.026f);
}

void addJerryCanModel(MeshBuilder& builder)
{
    const Solids s{builder};
    s.bevelled(canGreen, 20, {0, -0.035f, 0}, {0.325f, 0.39f, 0.168f}, 0.028f);
    // The posts start at y 0.146, 14 mm below the can's top, and the grip laid across them spans
    // both almost to their outer edges.
    s.bevelled(canGreen, 20, {-0.065f, 0.188f, 0}, {0.026f, 0.084f, 0.07f}, 0.009f);
    s.bevelled(canGreen, 20, {0.12f, 0.188f, 0}, {0.026f, 0.084f, 0.07f}, 0.009f);
    s.bevelled(canGreen, 20, {0.0275f, 0.223f, 0}, {0.21f, 0.024f, 0.07f}, 0.008f);
    s.bevelled(steel, 21, {0, -0.225f, 0}, {0.334f, 0.018f, 0.174f}, 0.007f);
    // The crossed ribs are centred 2 mm outside the can's faces at 0.084, so each 6 mm radius rib
    // is partly sunk and stands 8 mm proud.
    for (const float z : {-0.086f, 0.086f}) {
        builder.addSweptTube({{-0.12f, -0.17f, z}, {0.12f, 0.09f, z}}, canGreen, 20, 5, 0.006f);
        builder.addSweptTube({{-0.12f, 0.09f, z}, {0.12f, -0.17f, z}}, canGreen, 20, 5, 0.006f);
    }
    s.tube(steel, 21, 14, {-0.116f, 0.155f, 0}, {-0.116f, 0.191f, 0}, 0.039f);
    s.bevelled(dark, 21, {-0.116f, 0.199f, 0}, {0.071f, 0.015f, 0.019f}, 0.004f);
    builder.addSweptTube({{-0.15f, 0.18f, 0.028f}, {-0.16f, 0.12f, 0.04f}, {-0.145f, 0.09f, 0.05f}}, brass, 21, 5,
                         0.003f);
}

void addRadiatorModel(MeshBuilder& builder, int32_t partKind)
{
    const bool heavy = partKind == kindValue(PartKind::HeavyDutyRadiator);
    const float w = heavy ? 1.05f : 0.65f;
    const float h = heavy ? 0.84f : 0.6f;
    const float t = heavy ? 0.22f : 0.15f;
    const int fins = heavy ? 38 : 24;
    const Solids s{builder};
    // The margins leave exactly the room the frame fills. In the compact size the core is 0.57 x
    // 0.44, so the end tanks begin at y 0.22 and the side rails at x 0.285, right at its edges.
    s.bevelled(dark, 21, {0, 0, 0}, {w - 0.08f, h - 0.16f, t - 0.03f}, 0.012f);
    for (const float y : {-(h / 2.0f - 0.04f), h / 2.0f - 0.04f}) {
        s.bevelled(steel, 21, {0, y, 0}, {w, 0.08f, t + 0.015f}, 0.018f);
    }
    for (const float x : {-(w / 2.0f - 0.02f), w / 2.0f - 0.02f}) {
        s.bevelled(steel, 21, {x, 0, 0}, {0.04f, h - 0.16f, t + 0.015f}, 0.008f);
    }
    const float span = w - 0.1f;
    for (int i = 0; i < fins; ++i) {
        // Dividing by fins - 1 puts the first and last fin on the ends of the span, so fins must
        // stay above 1. The compact size spreads 24 over 0.55, about 0.024 apart.
        const float x = -span / 2.0f + static_cast<float>(i) * span / static_cast<float>(fins - 1);
        // The fins float 1 mm in front of the core and stay behind the front of the frame, 0.069
        // against 0.0825 in the compact size.
        s.box(steel, 21, {x, 0, t / 2.0f - 0.01f}, {0.008f, h - 0.2f, 0.008f});
    }
    s.tube(brass, 21, 12, {0, h / 2.0f - 0.02f, 0}, {0, h / 2.0f + 0.01f, 0}, 0.033f);
    // The two pipes leave toward -z at diagonally opposite corners, low at -x and high at +x, and
    // scale with the radiator.
    s.tube(dark, 22, 10, {-0.35f * w, -0.27f * h, 0}, {-0.35f * w, -0.27f * h, -0.8f * t}, 0.035f);
    s.tube(dark, 22, 10, {0.35f * w, 0.27f * h, 0}, {0.35f * w, 0.27f * h, -0.8f * t}, 0.035f);
    for (const float x : {-(w / 2.0f - 0.025f), w / 2.0f - 0.025f}) {
        s.bevelled(steel, 21, {x, h / 2.0f - 0.012f, 0}, {0.05f, 0.024f, t}, 0.008f);
    }
}

void addBatteryModel(MeshBuilder& builder, int32_t partKind)
{
    const bool large = partKind == kindValue(PartKind::Battery100Ah);
    const float w = large ? 0.4f : 0.25f;
    const float h = large ? 0.26f : 0.22f;
    const float l = large ? 0.22f : 0.18f;
    const Solids s{builder};
    s.bevelled(batteryCase, 22, {0, -0.012f, 0}, {w, h - 0.025f, l}, 0.012f);
    s.bevelled(dark, 22, {0, h / 2.0f - 0.025f, 0}, {w, 0.026f, l}, 0.008f);
    s.tube(steel, 21, 10, {-0.32f * w, h / 2.0f - 0.01f, 0}, {-0.32f * w, h / 2.0f + 0.012f, 0}, 0.014f);
    s.tube(terminalRed, 21, 10, {0.32f * w, h / 2.0f - 0.01f, 0}, {0.32f * w, h / 2.0f + 0.012f, 0}, 0.014f);
    // The factors are half steps, so the six caps are symmetric about the centre. At width 0.25
    // they sit 0.03 apart and are 0.02 wide.
    for (const float k : {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f}) {
        s.box(brass, 22, {k * 0.12f * w, h / 2.0f - 0.005f, 0.28f * l}, {0.08f * w, 0.008f, 0.025f});
    }
    // Half of the label's 4 mm thickness is added to z, so its back touches the case side and its
    // front stands clear of it.
    s.bevelled(labelCream, 28, {0, 0, l / 2.0f + 0.002f}, {0.65f * w, 0.38f * h, 0.004f}, 0.002f);
}

}  // namespace korvale
