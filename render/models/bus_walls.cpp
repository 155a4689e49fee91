/*
 * Builds four wall parts of the bus from panels, boxes, tubes and quads, all appended to the
 * caller's mesh. Positions are fixed numbers in the part's frame, and each part has its own
 * outward side: -z for the windshield, +z for the rear panel, +x for the two side walls. Parts
 * that touch share edge heights written out separately in each call, so moving one piece means
 * moving its neighbours too. Small gaps between stacked faces keep them from flickering against
 * each other.
 */
#include "render/models/bus_walls.h"

#include <algorithm>
#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/bus_body_panel.h"
#include "render/models/bus_fittings.h"

namespace korvale {

using namespace detail;

namespace {

constexpr uint32_t amberLens = packColor(190, 105, 31);
constexpr uint32_t redLens = packColor(143, 34, 25);
constexpr uint32_t whiteLens = packColor(217, 222, 205);
constexpr uint32_t mirrorGlass = packColor(144, 157, 146);

// axisU is the direction of the panel's width. The callers pick it so that axisU crossed with +y
// points outward: -x gives -z for the windshield, -z gives +x for the side and +x gives +z for the
// rear.
void addPanel(MeshBuilder& mesh, const Finish& finish, Vector3 centre, Vector3 axisU, float width, float height)
{
    addBodyPanel(mesh, busPaint, busPanelBack, centre, axisU, {0, 1}, width, height, 0.018f, finish.weatherSeed,
                 finish.wearB);
}

// A curved upper edge across the body: `steps` columns from x -1.25 to 1.25, each a
// painted quad facing outward at outerZ and a back-colour quad facing in at innerZ,
// from baseY up to 0.03 m at the sides and a crown `rise` above baseY at the middle.
// outward is +1 for +z.
void addCurvedEdge(MeshBuilder& mesh, int steps, float baseY, float rise, float outerZ, float innerZ, float outward)
{
    // A parabola, flat at the crown. For the windshield (baseY 0.86, rise 0.16) it gives 0.89 at x
    // 1.25 and 1.02 at x 0. With 7 columns no corner falls on the middle, so the drawn top reaches
    // about 1.017; the rear panel's 10 columns do put a corner there, at 1.28.
    auto topAt = [&](float x) {
        const float t = x / 1.25f;
        return baseY + 0.03f + (rise - 0.03f) * (1.0f - t * t);
    };
    for (int k = 0; k < steps; ++k) {
        // Both sides come from the column index, not a running sum, so a column's x1 is exactly
        // the next one's x0 and no crack opens between them.
        const float x0 = -1.25f + 2.5f * static_cast<float>(k) / static_cast<float>(steps);
        const float x1 = -1.25f + 2.5f * static_cast<float>(k + 1) / static_cast<float>(steps);
        const Vector3 a{x0, baseY, outerZ};
        const Vector3 b{x1, baseY, outerZ};
        const Vector3 c{x1, topAt(x1), outerZ};
        const Vector3 d{x0, topAt(x0), outerZ};
        const Vector3 e{x0, baseY, innerZ};
        const Vector3 f{x1, baseY, innerZ};
        const Vector3 g{x1, topAt(x1), innerZ};
        const Vector3 h{x0, topAt(x0), innerZ};
        // Seen from +z, a, b, c, d run anticlockwise; for a -z face the order is mirrored so that
        // the painted side still faces out.
        if (outward > 0) {
            mesh.addQuad(busPaint, 20, a, b, c, d);
            mesh.addQuad(busPanelBack, 20, f, e, h, g);
        } else {
            mesh.addQuad(busPaint, 20, b, a, d, c);
            mesh.addQuad(busPanelBack, 20, e, f, g, h);
        }
    }
}

void addLamp(MeshBuilder& mesh, float x, float y, int segments, uint32_t housingColor, int housingKind,
             float housingRadius, uint32_t lensColor, int lensKind, float lensRadius)
{
    mesh.addTube(housingColor, housingKind, segments, true, true, {x, y, 0.08f}, {x, y, 0.108f}, housingRadius,
                 housingRadius);
    // The lens starts 1 mm beyond the housing's front cap so that the two caps do not coincide;
    // being narrower, it leaves the housing visible as a rim.
    mesh.addTube(lensColor, lensKind, segments, true, true, {x, y, 0.109f}, {x, y, 0.12f}, lensRadius, lensRadius);
}

}  // namespace

// Outside is -z here, so larger z lies further into the bus. The window frame is assembled first,
// then the fittings in front of it and the dashboard behind it.
void addBusWindshield(MeshBuilder& mesh, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    addPanel(mesh, finish, {0, -0.6f, -0.055f}, {-1, 0, 0}, 2.5f, 0.5f);
    for (const float x : {-1.21f, 1.21f}) {
        mesh.addBevelledBox(busPaint, 20, {x, 0.22f, -0.018f}, {0.08f, 1.25f, 0.11f}, 0.01f, id);
    }
    mesh.addBevelledBox(busPaint, 20, {0, 0.22f, -0.018f}, {0.055f, 1.25f, 0.11f}, 0.01f, id);
    mesh.addBevelledBox(busPaint, 20, {0, 0.81f, -0.018f}, {2.5f, 0.1f, 0.14f}, 0.02f, id);
    // Starts at 0.86, the top of the header above (0.81 plus half of 0.1).
    addCurvedEdge(mesh, 7, 0.86f, 0.16f, -0.02f, 0.005f, -1.0f);

    mesh.addBevelledBox(busBlack, 21, {0, 0.935f, -0.04f}, {0.94f, 0.17f, 0.035f}, 0.025f, id);
    for (const float x : {-0.34f, 0.0f, 0.34f}) {
        // The board's front face is at z -0.0575 and the plates' backs at -0.058, which leaves
        // half a millimetre between them.
        mesh.addBox(busMarkerPlate, 21, {x, 0.95f, -0.06f}, {0.2f, 0.06f, 0.004f}, id);
    }
    for (const float x : {-1.06f, 1.06f}) {
        mesh.addBevelledBox(amberLens, 24, {x, 0.94f, -0.045f}, {0.13f, 0.07f, 0.025f}, 0.02f, id);
    }

    for (const float x : {-0.61f, 0.61f}) {
        // A 1.08 m high window centred at 0.22 ends at 0.76, exactly the header's underside.
        addBusWindow(mesh, BusWindowFacing::Crosswise, false, 1.09f, 1.08f, {x, 0.22f, -0.018f});
    }

    mesh.addBevelledBox(busFrameBlack, 23, {-0.35f, -0.65f, 0.16f}, {1.75f, 0.3f, 0.35f}, 0.04f, id);
    for (const float x : {-0.82f, -0.53f}) {
        // Sunk 15 mm into the dashboard, whose top is at -0.5, so that no gap shows under them.
        mesh.addBevelledBox(busBlack, 21, {x, -0.44f, 0.1f}, {0.1f, 0.15f, 0.09f}, 0.012f, id);
    }
    // Wipers parked along the lower edge of each pane, pivots below it.
    for (const float x : {-0.95f, 0.27f}) {
        mesh.addSweptTube({{x, -0.34f, -0.06f}, {x + 0.05f, -0.28f, -0.065f}, {x + 0.6f, -0.24f, -0.065f}},
                          busBlack, 21, 5, 0.011f);
    }
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addSweptTube({{1.25f * s, 0.55f, -0.05f}, {1.42f * s, 0.52f, -0.14f}, {1.52f * s, 0.45f, -0.22f}},
                          busBlack, 21, 8, 0.018f);
        mesh.addBevelledBox(busFrameBlack, 22, {1.52f * s, 0.28f, -0.22f}, {0.18f, 0.34f, 0.06f}, 0.04f, id);
        // The glass lies on the housing's +z side, facing back along the bus, 1.5 mm clear of it.
        mesh.addBox(mirrorGlass, 24, {1.52f * s, 0.28f, -0.184f}, {0.15f, 0.3f, 0.009f}, id);
    }
}

void addBusWindowPanel(MeshBuilder& mesh, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    // The panel spans y -0.975 to -0.125; the posts below begin at that same -0.125.
    addPanel(mesh, finish, {0.05f, -0.55f, 0}, {0, 0, -1}, 0.8f, 0.85f);
    for (const float z : {-0.385f, 0.385f}) {
        mesh.addBevelledBox(busPaint, 20, {0.04f, 0.4f, z}, {0.06f, 1.05f, 0.03f}, 0.005f, id);
    }
    mesh.addBevelledBox(busPaint, 20, {0.04f, 0.95f, 0}, {0.08f, 0.06f, 0.8f}, 0.005f, id);
    addBusWindow(mesh, BusWindowFacing::Side, true, 0.68f, 0.88f, {0.026f, 0.4f, 0});
    for (const float y : {-0.38f, -0.78f}) {
        mesh.addBox(busPaint, 20, {0.062f, y, 0}, {0.024f, 0.03f, 0.78f}, id);
    }
    for (const float y : {-0.91f, -0.19f}) {
        addBoltRow(mesh, 4, {0.066f, y, -0.32f}, {0.066f, y, 0.32f}, {1, 0, 0});
    }
}

void addBusRearPanel(MeshBuilder& mesh, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    addPanel(mesh, finish, {0, -0.57f, 0.065f}, {1, 0, 0}, 2.5f, 1.05f);
    mesh.addBox(busPaint, 20, {0, 1.04f, 0.065f}, {2.5f, 0.12f, 0.13f}, id);
    mesh.addBox(busPaint, 20, {0, 0.09f, 0.065f}, {2.5f, 0.09f, 0.13f}, id);
    // Starts at 1.1, the top of the upper box (1.04 plus 0.06), and its outer face is level with
    // that box's centre at z 0.065.
    addCurvedEdge(mesh, 10, 1.1f, 0.18f, 0.065f, 0.04f, 1.0f);
    for (const float x : {-0.62f, 0.62f}) {
        addBusWindow(mesh, BusWindowFacing::Crosswise, true, 1.08f, 0.82f, {x, 0.58f, 0.03f});
    }
    for (const float s : {-1.0f, 1.0f}) {
        addLamp(mesh, 0.95f * s, -0.45f, 16, busRubber, 22, 0.084f, redLens, 29, 0.068f);
        addLamp(mesh, 0.95f * s, -0.72f, 16, busRubber, 22, 0.084f, amberLens, 27, 0.068f);
        addLamp(mesh, 0.72f * s, -0.72f, 12, busBlack, 21, 0.072f, whiteLens, 30, 0.057f);
    }
    mesh.addBevelledBox(packColor(124, 127, 111), 21, {0, -0.65f, 0.095f}, {0.4f, 0.2f, 0.015f}, 0.01f, id);
    // The bar's back is at z 0.104 and the plate's front at 0.1025, so it stands just proud.
    mesh.addBox(busBlack, 21, {0, -0.64f, 0.108f}, {0.29f, 0.015f, 0.008f}, id);
    addBoltRow(mesh, 12, {-1.2f, -1.06f, 0.074f}, {1.2f, -1.06f, 0.074f}, {0, 0, 1});
}

void addBusWheelArchPanel(MeshBuilder& mesh)
{
    const Matrix id = MatrixIdentity();
    for (const float z : {-0.8f, 0.0f, 0.8f}) {
        addBusWindow(mesh, BusWindowFacing::Side, true, 0.68f, 0.88f, {0.026f, 0.665f, z});
    }
    // The 2.4 m section is three 0.8 m bays. Posts stand 0.015 either side of the bay borders at z
    // -0.4 and 0.4, as two adjoining window panels would place theirs, and single posts close the
    // ends.
    for (const float z : {-1.185f, -0.415f, -0.385f, 0.385f, 0.415f, 1.185f}) {
        mesh.addBevelledBox(busPaint, 20, {0, 0.58f, z}, {0.1f, 1.32f, 0.035f}, 0.005f, id);
    }
    mesh.addBox(busPaint, 20, {0, 1.215f, 0}, {0.1f, 0.05f, 2.4f}, id);
    mesh.addBox(busPaint, 20, {0, 1.15f, 0}, {0.1f, 0.1f, 2.4f}, id);
    mesh.addBox(busPaint, 20, {0, 0.18f, 0}, {0.1f, 0.1f, 2.4f}, id);

    // The skirt under the windows, its lower edge cut round the wheel opening (a
    // circle of radius 0.7 about y -1.17), down to -1.24 elsewhere.
    auto lowerEdge = [](float z) {
        float b = -1.24f;
        if (std::fabs(z) < 0.7f) {
            // The upper half of the circle: -0.47 at z 0, about -0.81 at z 0.6. The inner max
            // keeps rounding near the rim from giving sqrt a negative number.
            b = std::sqrt(std::max(0.0f, 0.49f - z * z)) - 1.17f;
        }
        return std::max(b, -1.24f);
    };
    const float skirtTop = 0.13f;
    for (int k = 0; k < 48; ++k) {
        // 48 strips of 0.05 m cover z -1.2 to 1.2. Each has a straight lower edge between the
        // heights at its two sides, so the cut is a chain of chords.
        const float z0 = -1.2f + 0.05f * static_cast<float>(k);
        const float z1 = -1.2f + 0.05f * static_cast<float>(k + 1);
        const float b0 = lowerEdge(z0);
        const float b1 = lowerEdge(z1);
        mesh.addQuad(busPaint, 20, {0.05f, b0, z0}, {0.05f, skirtTop, z0}, {0.05f, skirtTop, z1}, {0.05f, b1, z1});
        mesh.addQuad(busPanelBack, 20, {0.025f, b1, z1}, {0.025f, skirtTop, z1}, {0.025f, skirtTop, z0},
                     {0.025f, b0, z0});
    }
    // The arch lip: a painted ring on the face and dark metal lining the opening.
    for (int k = 1; k <= 24; ++k) {
        // The half circle runs from z 0.7 over the top to z -0.7 and ends at the centre's height,
        // y -1.17. Its face at x 0.06 stands 1 cm in front of the skirt.
        const float a0 = static_cast<float>(k - 1) * pi / 24.0f;
        const float a1 = static_cast<float>(k) * pi / 24.0f;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        const Vector3 in0{0.06f, -1.17f + 0.7f * s0, 0.7f * c0};
        const Vector3 in1{0.06f, -1.17f + 0.7f * s1, 0.7f * c1};
        const Vector3 out0{0.06f, -1.17f + 0.76f * s0, 0.76f * c0};
        const Vector3 out1{0.06f, -1.17f + 0.76f * s1, 0.76f * c1};
        mesh.addQuad(busPaint, 20, in1, out1, out0, in0);
        // Ordered to face the wheel's centre, since the lining is seen from inside the opening.
        mesh.addQuad(busDarkMetal, 21, {0.0f, in1.y, in1.z}, {0.06f, in1.y, in1.z}, {0.06f, in0.y, in0.z},
                     {0.0f, in0.y, in0.z});
    }

    mesh.addBevelledBox(busRubber, 22, {0.062f, -0.115f, 0}, {0.022f, 0.065f, 2.4f}, 0.006f, id);
    // These two strips cover |z| 0.45 to 1.2. At their lower side, y -0.5475, the lip's outer edge
    // reaches |z| 0.436, so they stop just short of it.
    for (const float z : {-0.825f, 0.825f}) {
        mesh.addBevelledBox(busRubber, 22, {0.062f, -0.515f, z}, {0.022f, 0.065f, 0.75f}, 0.006f, id);
    }
    addBoltRow(mesh, 14, {0.066f, 0.075f, -1.12f}, {0.066f, 0.075f, 1.12f}, {1, 0, 0});
    // Three equal steps from 0.6 to 1.12. At this height the lip reaches |z| 0.55, so the
    // innermost bolts stay clear of it. Start and end of each row are the same point, which puts
    // it at a single spot.
    for (const float z : {0.6f, 0.7733f, 0.9467f, 1.12f}) {
        addBoltRow(mesh, 0, {0.066f, -0.645f, -z}, {0.066f, -0.645f, -z}, {1, 0, 0});
        addBoltRow(mesh, 0, {0.066f, -0.645f, z}, {0.066f, -0.645f, z}, {1, 0, 0});
    }
    for (const float z : {-0.95f, 0.95f}) {
        addBoltRow(mesh, 6, {0.066f, -1.1f, z}, {0.066f, 0.05f, z}, {1, 0, 0});
    }
}

}  // namespace korvale
