/*
 * Assembles the landmark, ground pad and far building meshes from hand-placed boxes, tubes, quads
 * and eight-sided prisms. Each build function starts with an empty MeshBuilder, passes it by
 * reference to helpers that append to it, and returns it by value, so calls share no state. Colour
 * and kind are given for each primitive, which lets one mesh mix several surfaces. Neighbouring
 * parts often overlap or sit slightly proud of each other, so moving one means checking those
 * around it.
 */
#include "render/renderer/landmark_geometry.h"

#include <cmath>

#include "gfx/math.h"
#include "render/models/eight_point_prism.h"
#include "world/points_of_interest.h"

namespace korvale {

namespace {

constexpr float pi = 3.1415927f;

// The size is the full extent, not half of it, and the centre is the middle on all three axes:
// centre y 1.85 with height 3.7 fills y 0 to 3.7. Tilted boxes skip this helper and call addBox
// with a rotation.
void box(MeshBuilder& b, uint32_t color, int kind, Vector3 centre, Vector3 size)
{
    b.addBox(color, kind, centre, size, MatrixIdentity());
}

// Every tube of these models is closed at both ends.
void tube(MeshBuilder& b, uint32_t color, int kind, int sides, Vector3 from, Vector3 to, float radius,
          float endRadius = -1.0f)
{
    b.addTube(color, kind, sides, true, true, from, to, radius, endRadius);
}

// A quad facing +z in the plane z, from (x0, y0) to (x1, y1).
void frontQuad(MeshBuilder& b, uint32_t color, int kind, float x0, float x1, float y0, float y1, float z)
{
    // The corners go counter-clockwise as seen from +z, which needs x0 < x1 and y0 < y1; swapping
    // one pair would turn the quad's face away.
    b.addQuad(color, kind, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
}

void addStationShop(MeshBuilder& b)
{
    const uint32_t wall = packColor(179, 168, 139);
    const uint32_t trim = packColor(138, 75, 53);
    box(b, packColor(136, 127, 108), 1, {0, -0.04f, -10.5f}, {16.5f, 0.1f, 11.5f});
    for (const float s : {-1.0f, 1.0f}) {
        box(b, wall, 1, {s * 8.0f, 1.85f, -10.5f}, {0.35f, 3.7f, 11.0f});
    }
    box(b, wall, 1, {0, 1.85f, -16.0f}, {16.0f, 3.7f, 0.35f});
    // Each side of the front wall is a strip below and a strip above the window: x 4.7 +/- 3.3
    // gives 1.4 to 8.0, and the opening between y 1.0 and 2.3 stays free. The inner ends at 1.4
    // are the sides of the doorway, so the lintel that follows is 2.8 m wide.
    for (const float s : {-1.0f, 1.0f}) {
        box(b, wall, 1, {s * 4.7f, 0.5f, -5.0f}, {6.6f, 1.0f, 0.35f});
        box(b, wall, 1, {s * 4.7f, 3.0f, -5.0f}, {6.6f, 1.4f, 0.35f});
    }
    box(b, wall, 1, {0, 3.18f, -5.0f}, {2.8f, 1.04f, 0.35f});
    for (const float x : {-7.75f, 7.75f, -1.58f, 1.58f}) {
        box(b, wall, 1, {x, 1.65f, -5.0f}, {0.32f, 1.3f, 0.35f});
    }
    for (const float w : {-4.7f, 4.7f}) {
        for (const float x : {w - 2.86f, w, w + 2.86f}) {
            box(b, trim, 3, {x, 1.64f, -4.79f}, {0.08f, 1.36f, 0.07f});
        }
        box(b, trim, 3, {w, 1.01f, -4.79f}, {5.79f, 0.075f, 0.07f});
        box(b, trim, 3, {w, 2.29f, -4.79f}, {5.79f, 0.075f, 0.07f});
        for (const float s : {-1.0f, 1.0f}) {
            box(b, packColor(75, 91, 85), 3, {w + s * 1.44f, 1.65f, -4.87f}, {2.73f, 1.16f, 0.015f});
        }
    }
    // Boards nailed across the broken windows, each a little askew.
    b.addBox(packColor(121, 94, 60), 2, {-4.8f, 1.61f, -4.7f}, {5.95f, 0.2f, 0.08f}, MatrixRotateZ(0.14f));
    b.addBox(packColor(111, 87, 56), 2, {4.8f, 1.67f, -4.7f}, {5.95f, 0.19f, 0.08f}, MatrixRotateZ(-0.1f));
    for (const float s : {-1.0f, 1.0f}) {
        box(b, trim, 3, {s * 1.4f, 1.33f, -4.76f}, {0.1f, 2.65f, 0.12f});
    }
    box(b, trim, 3, {0, 2.65f, -4.76f}, {2.86f, 0.1f, 0.12f});
    box(b, trim, 3, {0, 3.53f, -4.77f}, {16.6f, 0.35f, 0.12f});
    box(b, trim, 3, {0, 3.53f, -16.2f}, {16.6f, 0.35f, 0.12f});

    // Corrugated roof: 84 ridges of two sloped strips each.
    const uint32_t roof = packColor(130, 136, 121);
    // The strips span x -8.35 to 8.45 (84 x 0.2 m), past the outer faces of the side walls at
    // 8.175. Taking x0 from the index rather than adding up steps keeps rounding errors from
    // growing along the roof.
    for (int i = 0; i < 84; ++i) {
        const float x0 = -8.35f + 0.2f * static_cast<float>(i);
        const float x1 = x0 + 0.1f;
        const float x2 = x0 + 0.2f;
        // Front edge first, left to right, then the back edge: this order makes both slopes face
        // up. Reversing it would turn the roof towards the ground.
        b.addQuad(roof, 3, {x0, 3.75f, -4.65f}, {x1, 3.8f, -4.65f}, {x1, 3.8f, -16.35f}, {x0, 3.75f, -16.35f});
        b.addQuad(roof, 3, {x1, 3.8f, -4.65f}, {x2, 3.75f, -4.65f}, {x2, 3.75f, -16.35f}, {x1, 3.8f, -16.35f});
    }

    b.addBox(packColor(115, 110, 89), 3, {-10.8f, 1.3f, -10.0f}, {0.08f, 2.6f, 5.0f}, MatrixRotateZ(0.1f));
    const uint32_t dark = packColor(53, 56, 50);
    for (const float x : {6.45f, 7.05f}) {
        tube(b, dark, 3, 8, {x, 0.12f, -16.3f}, {x, 4.08f, -16.3f}, 0.027f);
    }
    for (int i = 0; i < 11; ++i) {
        const float y = 0.3f + 0.34f * static_cast<float>(i);
        tube(b, dark, 3, 8, {6.45f, y, -16.3f}, {7.05f, y, -16.3f}, 0.022f);
    }
}

void addStationCanopy(MeshBuilder& b)
{
    const uint32_t wall = packColor(179, 168, 139);
    const uint32_t trim = packColor(138, 75, 53);
    const uint32_t dark = packColor(53, 56, 50);
    for (const float x : {-9.0f, 9.0f}) {
        for (const float z : {1.0f, 13.0f}) {
            tube(b, wall, 3, 12, {x, 0.12f, z}, {x, 4.5f, z}, 0.14f);
            tube(b, packColor(113, 105, 88), 1, 12, {x, 0.12f, z}, {x, 0.43f, z}, 0.24f);
            // The band is 5 mm larger in radius than the post, so that the two surfaces do not
            // coincide and flicker.
            tube(b, trim, 3, 12, {x, 0.5f, z}, {x, 0.66f, z}, 0.145f);
        }
    }
    for (const float z : {0.0f, 3.5f, 7.0f, 10.5f, 14.0f}) {
        box(b, dark, 3, {0, 4.35f, z}, {20.0f, 0.16f, 0.1f});
    }
    for (const float x : {-9.8f, -5.0f, 0.0f, 5.0f, 9.8f}) {
        box(b, dark, 3, {x, 4.31f, 7.0f}, {0.1f, 0.12f, 14.0f});
    }
    box(b, packColor(133, 132, 109), 3, {0, 4.5f, 7.0f}, {20.0f, 0.09f, 14.0f});
    for (const float s : {-1.0f, 1.0f}) {
        box(b, trim, 3, {s * 10.0f, 4.56f, 7.0f}, {0.12f, 0.45f, 14.2f});
    }
    box(b, trim, 3, {0, 4.56f, -0.05f}, {20.1f, 0.45f, 0.12f});
    box(b, trim, 3, {0, 4.56f, 14.05f}, {20.1f, 0.45f, 0.12f});
    const uint32_t rib = packColor(130, 136, 121);
    for (int i = 0; i < 40; ++i) {
        const float x = -9.8f + 0.5f * static_cast<float>(i);
        tube(b, rib, 3, 6, {x, 4.58f, 0.0f}, {x, 4.58f, 14.0f}, 0.027f);
    }
    for (const float s : {-1.0f, 1.0f}) {
        tube(b, dark, 3, 10, {s * 5.9f, 4.58f, 13.82f}, {s * 5.9f, 6.04f, 13.82f}, 0.05f);
    }
}

// p is the pump's x; its z is fixed on the canopy's middle line. Plinth, body and head overlap in
// height (0 to 0.16, 0.11 to 1.29, 1.26 to 1.8) so no gap shows between them.
void addPump(MeshBuilder& b, float p)
{
    const uint32_t trim = packColor(138, 75, 53);
    const float z = 7.0f;
    addOctagonPrism(b, packColor(126, 122, 104), 1, p, z, 0.575f, 1.1f, 0.775f, 0.9f, 0.0f, 0.16f);
    addOctagonPrism(b, trim, 3, p, z, 0.35f, 0.315f, 0.45f, 0.215f, 0.11f, 1.29f);
    addOctagonPrism(b, packColor(179, 168, 139), 3, p, z, 0.39f, 0.365f, 0.52f, 0.235f, 1.26f, 1.8f);
    for (const float f : {-1.0f, 1.0f}) {
        box(b, packColor(53, 56, 50), 3, {p, 1.57f, z + 0.37f * f}, {0.71f, 0.21f, 0.018f});
        for (int k = 0; k < 4; ++k) {
            box(b, packColor(175, 170, 135), 1, {p - 0.22f + 0.14f * static_cast<float>(k), 1.56f, z + 0.385f * f},
                {0.075f, 0.11f, 0.012f});
        }
        box(b, packColor(168, 139, 89), 3, {p, 1.12f, z + 0.326f * f}, {0.28f, 0.13f, 0.015f});
    }
    // The hose hangs in a loop from the head down and back up to the nozzle.
    const uint32_t hose = packColor(33, 35, 30);
    Vector3 previous{p + 0.53f, 1.66f, z};
    for (int i = 1; i <= 20; ++i) {
        const float a = static_cast<float>(i) * pi / 20.0f;
        // a runs to pi, so x and z swing out and return, while the 0.87 factor makes y end lower
        // than it began: from 1.66 down to about 0.37, then up to 1.66 - 1.29 * sin(0.87 * pi),
        // about 1.15.
        const Vector3 next{p + 0.61f + 0.18f * std::sin(a), 1.66f - 1.29f * std::sin(0.87f * a),
                           z + 0.22f * std::sin(a)};
        tube(b, hose, 4, 8, previous, next, 0.025f);
        previous = next;
    }
    // previous now holds the last hose point, (p + 0.61, about 1.15, 7), so this tube has to be
    // added after the loop.
    tube(b, packColor(130, 136, 121), 3, 8, previous, {p + 0.52f, 1.19f, 7.02f}, 0.035f);
    box(b, trim, 3, {p, 1.88f, z}, {0.28f, 0.1f, 0.12f});
}

// One block-shaped far building of width w (x), depth d (z) and height h.
struct FarBlock {
    // In metres. h has to be more than 1.6 for the front panel, which runs from y 0.9 to h - 0.7,
    // to have any height.
    float w, d, h;
    uint32_t body;
    int bodyKind;
    uint32_t panel;
    uint32_t sign;  // 0 = no sign and awning
};

void addFarBlock(MeshBuilder& b, const FarBlock& f, bool gable, bool billboard)
{
    const float w = f.w, d = f.d, h = f.h;
    box(b, packColor(149, 134, 108), 1, {0, -0.4f, 0}, {w + 0.5f, 0.8f, d + 0.5f});
    box(b, f.body, f.bodyKind, {0, h / 2.0f, 0}, {w + 0.24f, h, d + 0.24f});
    // Half the body box's real size, which is 0.24 m larger than w and d: for d = 8 the front is
    // at z = 4.12, and for w = 10 the edge is at x = 5.12.
    const float front = d / 2.0f + 0.12f;
    const float edge = w / 2.0f + 0.12f;
    const float inner = 0.42f * w;
    // Five quads tile the front without overlap: a band below, a band above, a strip on each side
    // and the panel in the middle. With w = 10 and h = 3.2 the panel covers x -4.2 to 4.2 and y
    // 0.9 to 2.5.
    frontQuad(b, f.body, 3, -edge, edge, 0.0f, 0.9f, front);
    frontQuad(b, f.body, 3, -edge, edge, h - 0.7f, h, front);
    frontQuad(b, f.body, 3, -edge, -inner, 0.9f, h - 0.7f, front);
    frontQuad(b, f.body, 3, inner, edge, 0.9f, h - 0.7f, front);
    frontQuad(b, f.panel, 3, -inner, inner, 0.9f, h - 0.7f, front);
    if (gable) {
        const uint32_t roof = packColor(143, 91, 60);
        // The roof reaches 0.4 m beyond half of w and d. Its heights, 3.2 and 4.2, are fixed
        // numbers that match a body with h = 3.2; a gabled block of another height needs them
        // changed too.
        const float eave = w / 2.0f + 0.4f;
        const float z0 = -(d / 2.0f + 0.4f);
        const float z1 = d / 2.0f + 0.4f;
        b.addQuad(roof, 3, {0, 4.2f, z1}, {eave, 3.2f, z1}, {eave, 3.2f, z0}, {0, 4.2f, z0});
        b.addQuad(roof, 3, {0, 4.2f, z0}, {-eave, 3.2f, z0}, {-eave, 3.2f, z1}, {0, 4.2f, z1});
        const uint32_t gableColor = packColor(179, 160, 126);
        b.addTriangle(gableColor, 1, {-w / 2.0f, 3.2f, d / 2.0f}, {w / 2.0f, 3.2f, d / 2.0f}, {0, 4.2f, d / 2.0f});
        b.addTriangle(gableColor, 1, {w / 2.0f, 3.2f, -d / 2.0f}, {-w / 2.0f, 3.2f, -d / 2.0f},
                      {0, 4.2f, -d / 2.0f});
        box(b, packColor(149, 134, 108), 1, {3.0f, 4.0f, -2.0f}, {0.65f, 1.8f, 0.75f});
    } else {
        box(b, packColor(101, 118, 112), 3, {0, h, 0}, {w + 0.45f, 0.1f, d + 0.7f});
    }
    // The colour doubles as the switch, so a sign that should appear needs a nonzero colour.
    if (f.sign != 0) {
        box(b, f.sign, 3, {0, h + 0.4f, d / 2.0f}, {8.0f, 0.78f, 0.17f});
        box(b, packColor(143, 91, 60), 3, {0, h - 0.12f, d / 2.0f + 1.2f}, {w, 0.12f, 2.4f});
        for (const float s : {-1.0f, 1.0f}) {
            box(b, packColor(101, 118, 112), 3, {s * 0.46f * w, h / 2.0f, d / 2.0f + 2.3f}, {0.14f, h, 0.14f});
        }
    }
    if (billboard) {
        box(b, packColor(153, 126, 81), 3, {0, 5.5f, 9.0f}, {10.0f, 0.8f, 0.16f});
    }
}

void addFarWell(MeshBuilder& b)
{
    tube(b, packColor(149, 134, 108), 1, 10, {0, 0, 0}, {0, 0.74f, 0}, 1.25f);
    for (const float s : {-1.0f, 1.0f}) {
        box(b, packColor(119, 91, 60), 2, {s * 1.25f, 1.55f, 0}, {0.14f, 3.1f, 0.14f});
    }
    const uint32_t metal = packColor(101, 118, 112);
    box(b, metal, 3, {0, 2.8f, 0}, {2.8f, 0.15f, 0.15f});
    tube(b, metal, 3, 10, {4.0f, 0, 0}, {4.0f, 1.5f, 0}, 1.0f);
}

// The hoops are half ellipses, 5 m to each side and 3.2 m high, in eight straight segments: k = 0
// starts at x = -5 on the ground and k = 4 at the top. Three-sided tubes keep the triangle count
// low.
void addFarHoopHouse(MeshBuilder& b)
{
    const uint32_t metal = packColor(101, 118, 112);
    for (const float z : {-7.0f, 0.0f, 7.0f}) {
        for (int k = 0; k < 8; ++k) {
            const float a0 = static_cast<float>(k) * pi / 8.0f;
            const float a1 = static_cast<float>(k + 1) * pi / 8.0f;
            tube(b, metal, 3, 3, {-5.0f * std::cos(a0), 3.2f * std::sin(a0), z},
                 {-5.0f * std::cos(a1), 3.2f * std::sin(a1), z}, 0.045f);
        }
    }
    const uint32_t cover = packColor(168, 173, 135);
    const float spans[4][2] = {{-7.0f, -5.1f}, {-5.0f, -3.1f}, {-1.0f, 0.9f}, {3.0f, 4.9f}};
    for (const auto& span : spans) {
        b.addQuad(cover, 5, {-4.8f, 0.75f, span[0]}, {-4.8f, 0.75f, span[1]}, {-3.5f, 2.25f, span[1]},
                  {-3.5f, 2.25f, span[0]});
    }
}

}  // namespace

void addOctagonPrism(MeshBuilder& builder, uint32_t color, int kind, float centreX, float centreZ, float a,
                     float bigB, float bigA, float b, float y0, float y1)
{
    // bigA and bigB are the half extents along x and z; a and b are where the corner cuts begin.
    // The pump plinth, with a 0.575, bigB 1.1, bigA 0.775 and b 0.9, is 1.55 by 2.2 m with 0.2 m
    // cut off each corner. Keep a below bigA and b below bigB for a convex outline.
    const PrismOutline outline{{{-a, -bigB}, {a, -bigB}, {bigA, -b}, {bigA, b}, {a, bigB}, {-a, bigB},
                                {-bigA, b}, {-bigA, -b}}};
    // The heights go before the centre here, the reverse of this function's own parameter order.
    addEightPointPrism(builder, color, kind, outline, y0, y1, centreX, centreZ);
}

MeshBuilder buildStationMesh()
{
    MeshBuilder b;
    addStationShop(b);
    addStationCanopy(b);
    for (const float p : {-3.0f, 3.0f}) {
        addPump(b, p);
    }
    return b;
}

MeshBuilder buildWaterTowerMesh()
{
    MeshBuilder b;
    const uint32_t grey = packColor(128, 123, 103);
    const uint32_t rust = packColor(122, 76, 43);
    const uint32_t dark = packColor(64, 65, 55);
    for (const float a : {-1.0f, 1.0f}) {
        for (const float c : {-1.0f, 1.0f}) {
            addOctagonPrism(b, packColor(151, 141, 119), 1, 3.0f * a, 3.0f * c, 0.325f, 0.425f, 0.425f, 0.325f,
                            0.0f, 0.3f);
            tube(b, grey, 3, 12, {3.0f * a, 0.22f, 3.0f * c}, {2.65f * a, 7.25f, 2.65f * c}, 0.16f);
            // Both braces start low on this leg and climb to the two neighbouring legs. Together
            // with the neighbours' own braces they form a cross on each side of the tower, eight
            // braces in all.
            const Vector3 foot{2.94f * a, 1.3f, 2.94f * c};
            tube(b, rust, 3, 8, foot, {-2.7f * a, 6.8f, 2.7f * c}, 0.052f);
            tube(b, rust, 3, 8, foot, {2.7f * a, 6.8f, -2.7f * c}, 0.052f);
        }
    }
    tube(b, grey, 3, 48, {0, 7.0f, 0}, {0, 10.2f, 0}, 3.4f);
    tube(b, rust, 3, 48, {0, 6.9f, 0}, {0, 7.05f, 0}, 3.51f);
    tube(b, grey, 3, 48, {0, 10.2f, 0}, {0, 11.1f, 0}, 3.5f, 0.16f);
    tube(b, dark, 3, 16, {0, 11.07f, 0}, {0, 11.32f, 0}, 0.22f);
    for (const float y : {7.25f, 8.3f, 9.4f, 10.1f}) {
        tube(b, rust, 3, 48, {0, y, 0}, {0, y + 0.065f, 0}, 3.44f);
    }
    const uint32_t stave = packColor(166, 150, 118);
    for (int k = 0; k < 32; ++k) {
        const float t = static_cast<float>(k) * pi / 16.0f;
        // The strips are half sunk in the tank wall and reach radius 3.412 + 0.018 = 3.43, less
        // than the bands' 3.44, so the bands pass over them. 32 steps of pi / 16 make one full
        // turn without repeating the first.
        const float x = 3.412f * std::cos(t);
        const float z = 3.412f * std::sin(t);
        tube(b, stave, 3, 5, {x, 7.28f, z}, {x, 10.15f, z}, 0.018f);
    }
    for (const float z : {-0.3f, 0.3f}) {
        tube(b, dark, 3, 8, {3.56f, 0.2f, z}, {3.56f, 10.55f, z}, 0.025f);
    }
    for (int i = 0; i < 32; ++i) {
        const float y = 0.45f + 0.31f * static_cast<float>(i);
        tube(b, grey, 3, 8, {3.56f, y, -0.3f}, {3.56f, y, 0.3f}, 0.022f);
    }
    tube(b, dark, 3, 12, {-2.3f, 0.65f, 0}, {-2.3f, 7.1f, 0}, 0.11f);
    tube(b, dark, 3, 12, {-2.3f, 0.65f, 0}, {-4.1f, 0.65f, 0}, 0.11f);
    box(b, rust, 3, {-4.1f, 0.62f, 0}, {0.24f, 0.27f, 0.24f});
    tube(b, grey, 3, 8, {-4.1f, 0.73f, 0}, {-4.1f, 0.98f, 0}, 0.025f);
    tube(b, rust, 3, 16, {-4.1f, 0.96f, 0}, {-4.1f, 0.99f, 0}, 0.18f);
    return b;
}

MeshBuilder buildSitePadMesh(int kind)
{
    MeshBuilder b;
    const uint32_t pad = packColor(120, 113, 93);
    switch (kind) {
    case kindValue(SiteKind::FuelStation):
        // Same centre and outline in x and z as the floor box in addStationShop, so move the two
        // together.
        b.addChamferedSlab(pad, 1, {0, -0.55f, -10.5f}, {16.5f, 1.1f, 11.5f}, 0.06f);
        break;
    case kindValue(SiteKind::Diner):
        b.addChamferedSlab(pad, 1, {0, -0.55f, 0}, {16.5f, 1.1f, 10.4f}, 0.06f);
        break;
    case kindValue(SiteKind::WaterTower):
        // One block under each footing instead of a slab. Half width 0.43 against the footing's
        // 0.425 leaves a 5 mm rim, and the block ends at y 0, where the footing begins.
        for (const float a : {-1.0f, 1.0f}) {
            for (const float c : {-1.0f, 1.0f}) {
                addOctagonPrism(b, pad, 1, 3.0f * a, 3.0f * c, 0.39f, 0.43f, 0.43f, 0.39f, -1.1f, 0.0f);
            }
        }
        break;
    case kindValue(SiteKind::Junkyard):
        b.addChamferedSlab(pad, 1, {0, -0.55f, -1.0f}, {14.4f, 1.1f, 10.4f}, 0.06f);
        break;
    default:
        break;
    }
    return b;
}

MeshBuilder buildSiteFarMesh(int kind)
{
    MeshBuilder b;
    const uint32_t plaster = packColor(179, 160, 126);
    const uint32_t plasterPanel = packColor(83, 104, 100);
    const uint32_t metal = packColor(101, 118, 112);
    const uint32_t metalPanel = packColor(45, 52, 46);
    switch (kind) {
    case kindValue(SiteKind::Well):
        addFarWell(b);
        break;
    case kindValue(SiteKind::HoopHouse):
        addFarHoopHouse(b);
        break;
    case kindValue(SiteKind::GabledHouse):
        // FarBlock is filled by position: w, d, h, body, bodyKind, panel, sign. The two flags
        // after it are gable and billboard.
        addFarBlock(b, {10.0f, 8.0f, 3.2f, plaster, 1, plasterPanel, 0}, true, false);
        break;
    case kindValue(SiteKind::GeneralStore):
        addFarBlock(b, {14.0f, 8.0f, 3.6f, plaster, 1, plasterPanel, packColor(160, 131, 75)}, false, false);
        break;
    case kindValue(SiteKind::OpenMetalBuilding):
        addFarBlock(b, {14.0f, 10.0f, 3.2f, metal, 3, metalPanel, 0}, false, false);
        break;
    case kindValue(SiteKind::LargeMetalShed):
        addFarBlock(b, {24.0f, 18.0f, 5.0f, metal, 3, metalPanel, 0}, false, true);
        break;
    case kindValue(SiteKind::PorchBuilding):
        addFarBlock(b, {14.0f, 12.0f, 3.2f, plaster, 1, plasterPanel, packColor(99, 122, 71)}, false, false);
        break;
    case kindValue(SiteKind::LongCounterBuilding):
        addFarBlock(b, {16.0f, 10.0f, 3.2f, plaster, 1, plasterPanel, packColor(153, 72, 42)}, false, false);
        break;
    default:
        break;
    }
    return b;
}

// Both cubes have the same shape; the flag picks just the colour and kind. With 1 m sides, a scale
// is directly a size in metres.
MeshBuilder buildUnitBoxMesh(bool roof)
{
    MeshBuilder b;
    if (roof) {
        box(b, packColor(101, 118, 112), 3, {0, 0, 0}, {1, 1, 1});
    } else {
        box(b, packColor(119, 91, 60), 2, {0, 0, 0}, {1, 1, 1});
    }
    return b;
}

}  // namespace korvale
