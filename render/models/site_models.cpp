/*
 * Builds the triangle list of one site from simple shapes with hard-coded measures in metres.
 * buildSiteMesh picks a recipe by kind and lends its local MeshBuilder to a Pen, through which the
 * helpers append their shapes. The rectangular buildings share one route: shellOf gives the
 * measures, addBuilding raises floor and walls from them, then adds roof and fittings by kind.
 * Nothing is kept between calls, and a kind without a recipe leaves the list empty. Only
 * buildSiteModel goes on to turn the list into a model.
 */
#include "render/models/site_models.h"

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "world/points_of_interest.h"

namespace korvale {

using namespace detail;

namespace {

// Shorthand for the builder calls the recipes repeat. It holds a reference, so it must not outlive
// its MeshBuilder. The kind its methods take is handed on to the builder and is not the site kind.
struct Pen {
    MeshBuilder& b;
    Matrix identity = MatrixIdentity();

    void slab(uint32_t color, int kind, Vector3 centre, Vector3 size, float chamfer)
    {
        b.addChamferedSlab(color, kind, centre, size, chamfer);
    }
    void box(uint32_t color, int kind, Vector3 centre, Vector3 size) { b.addBox(color, kind, centre, size, identity); }
    void tube(uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r)
    {
        b.addTube(color, kind, segments, true, true, start, end, r, r);
    }
};

const uint32_t stone = packColor(149, 134, 108);
const uint32_t timber = packColor(119, 91, 60);
const uint32_t metal = packColor(101, 118, 112);
const uint32_t rustRed = packColor(143, 91, 60);
const uint32_t lightWall = packColor(179, 160, 126);

void addWell(Pen& pen, bool reduced)
{
    // One stone every 20 degrees on a 1.1 m circle. The slabs stay aligned with the axes instead
    // of turning with the circle, so a change of their size alters the joints differently on the x
    // and z sides.
    for (int i = 0; i < 18; ++i) {
        const float theta = static_cast<float>(i) * twoPi / 18.0f;
        pen.slab(stone, 1, {1.1f * std::cos(theta), 0.37f, 1.1f * std::sin(theta)}, {0.35f, 0.74f, 0.42f}, 0.055f);
    }
    pen.box(timber, 2, {-1.25f, 1.55f, 0}, {0.14f, 3.1f, 0.14f});
    pen.box(timber, 2, {1.25f, 1.55f, 0}, {0.14f, 3.1f, 0.14f});
    pen.tube(metal, 3, 12, {-1.4f, 2.8f, 0}, {1.4f, 2.8f, 0}, 0.075f);
    pen.b.addTorus(packColor(48, 61, 55), 3, 16, 6, 0, 2.65f, 0.15f, 0.02f, 0.02f);
    pen.tube(timber, 5, 6, {0, 0.4f, 0}, {0, 2.5f, 0}, 0.018f);
    pen.tube(metal, 3, reduced ? 12 : 24, {4, 0.02f, 0}, {4, 1.45f, 0}, 1.0f);
    pen.tube(stone, 3, 16, {4, 1.45f, 0}, {4, 1.5f, 0}, 1.05f);
    pen.tube(metal, 3, 12, {2.8f, 0.05f, 0}, {2.8f, 1.18f, 0}, 0.09f);
    pen.tube(metal, 3, 10, {2.8f, 1.02f, 0}, {2.8f, 1.02f, 0.4f}, 0.06f);
    pen.tube(packColor(143, 91, 60), 3, 8, {2.8f, 1.17f, 0}, {2.8f, 1.38f, -0.62f}, 0.034f);
}

void addHoopFrame(Pen& pen)
{
    for (int i = 0; i < 8; ++i) {
        const float z = 2.0f * static_cast<float>(i) - 7.0f;
        Vector3 previous{-5, 0.06f, z};
        // At j = 0 the arch point is (-5, 0), so the first piece only runs from the 0.06 m start
        // down to the ground. The other 16 follow a half ellipse over its top (0, 3.2) at j = 8 to
        // x = 5.
        for (int j = 0; j <= 16; ++j) {
            const float theta = static_cast<float>(j) * pi / 16.0f;
            const Vector3 point{-5.0f * std::cos(theta), 3.2f * std::sin(theta), z};
            pen.tube(metal, 3, 6, previous, point, 0.042f);
            previous = point;
        }
    }
    // These points lie on the hoops' ellipse and must be worked out again if its 5 m or 3.2 m
    // changes: at x = 2.5 the height is 3.2 * sqrt(1 - 0.25) = 2.7713.
    const Vector2 purlins[5] = {{-4.4f, 1.5199f}, {-2.5f, 2.7713f}, {0, 3.2f}, {2.5f, 2.7713f}, {4.4f, 1.5199f}};
    for (const Vector2 p : purlins) {
        pen.tube(metal, 3, 6, {p.x, p.y, -7}, {p.x, p.y, 7}, 0.033f);
    }
    // Each pair is a start and an end along z, not a point in x and y.
    const Vector2 panels[4] = {{-7, -5.1f}, {-5, -3.1f}, {-1, 0.9f}, {3, 4.9f}};
    for (const Vector2 p : panels) {
        pen.b.addQuad(packColor(168, 173, 135), 5, {-4.8f, 0.75f, p.x}, {-4.8f, 0.75f, p.y}, {-3.5f, 2.25f, p.y},
                      {-3.5f, 2.25f, p.x});
    }
    for (const float x : {-3.2f, 3.2f}) {
        for (const float z : {-5.5f, -2.5f, 0.5f, 3.5f}) {
            pen.box(timber, 2, {x, 0.3f, z}, {1.75f, 0.6f, 2.4f});
            // The fill spans 0.59 to 0.63 m, so its top stands clear of the box top at 0.6 instead
            // of sharing its plane.
            pen.box(packColor(87, 71, 47), 1, {x, 0.61f, z}, {1.61f, 0.04f, 2.25f});
        }
    }
}

// Measures of a building: w along x, d along z, h up to the wall top, where the roof starts. Walls
// are centred on the w and d lines, so they reach 0.12 m past them.
struct Shell {
    float w = 0, d = 0, h = 0;
    bool metalWalls = false;
    bool front = false;
};

Shell shellOf(int kind)
{
    switch (kind) {
    case kindValue(SiteKind::GabledHouse):
        return {10, 8, 3.2f, false, true};
    case kindValue(SiteKind::GeneralStore):
        return {14, 8, 3.6f, false, true};
    case kindValue(SiteKind::OpenMetalBuilding):
        return {14, 10, 3.2f, true, false};
    case kindValue(SiteKind::LargeMetalShed):
        return {24, 18, 5, true, false};
    case kindValue(SiteKind::PorchBuilding):
        return {14, 12, 3.2f, false, true};
    // LongCounterBuilding lands here. A new building kind would also get this shell until it has a
    // case of its own.
    default:
        return {16, 10, 3.2f, false, true};
    }
}

void addFrontWall(Pen& pen, const Shell& s, uint32_t wall, int wallKind)
{
    // Leaves a 3 m entrance in the middle. With s.w = 10 each side is 3.5 m wide and centred at
    // 3.25, so it covers x from 1.5 to 5.
    const float w = (s.w - 3) / 2;
    const float z = s.d / 2;
    for (const float side : {-1.0f, 1.0f}) {
        const float c = side * (1.5f + w / 2);
        pen.box(wall, wallKind, {c, 0.45f, z}, {w, 0.9f, 0.24f});
        pen.box(wall, wallKind, {c, s.h - 0.48f, z}, {w, 0.96f, 0.24f});
        pen.box(wall, wallKind, {c - w / 2 + 0.12f, 1.7f, z}, {0.24f, 1.6f, 0.24f});
        pen.box(wall, wallKind, {c + w / 2 - 0.12f, 1.7f, z}, {0.24f, 1.6f, 0.24f});
        // The pane exactly fills the w - 0.48 m between the two piers and lies within the wall's
        // thickness. The timber bars after it sink 0.02 m into the wall face at z + 0.12 and stand
        // out 0.06 m.
        pen.box(packColor(83, 104, 100), 3, {c, 1.72f, z - 0.03f}, {w - 0.48f, 1.62f, 0.035f});
        pen.box(timber, 2, {c, 0.98f, z + 0.14f}, {w - 0.25f, 0.07f, 0.08f});
        pen.box(timber, 2, {c, 2.47f, z + 0.14f}, {w - 0.25f, 0.07f, 0.08f});
        pen.box(timber, 2, {c, 1.73f, z + 0.14f}, {0.065f, 1.5f, 0.08f});
    }
    pen.box(wall, wallKind, {0, s.h - 0.22f, z}, {3, 0.44f, 0.24f});
    pen.box(timber, 2, {-1.5f, 1.35f, z + 0.14f}, {0.1f, 2.7f, 0.12f});
    pen.box(timber, 2, {1.5f, 1.35f, z + 0.14f}, {0.1f, 2.7f, 0.12f});
}

void addGableRoof(Pen& pen, const Shell& s, bool reduced)
{
    pen.box(timber, 2, {0, s.h, 0}, {s.w + 0.45f, 0.12f, s.d + 0.45f});
    const float eave = s.w / 2 + 0.4f;
    const float back = -s.d / 2 - 0.4f;
    const float front = s.d / 2 + 0.4f;
    const float ridge = s.h + 1;
    // The corner order winds both slopes anticlockwise seen from above; keep it when moving
    // corners, or a slope turns its face down.
    pen.b.addQuad(rustRed, 3, {0, ridge, back}, {-eave, s.h, back}, {-eave, s.h, front}, {0, ridge, front});
    pen.b.addQuad(rustRed, 3, {0, ridge, front}, {eave, s.h, front}, {eave, s.h, back}, {0, ridge, back});
    for (const float z : {-s.d / 2, s.d / 2}) {
        const Vector3 left{-s.w / 2, s.h, z};
        const Vector3 top{0, ridge, z};
        const Vector3 right{s.w / 2, s.h, z};
        // Each gable is added twice with opposite winding, giving it one face to the outside and
        // one to the inside.
        pen.b.addTriangle(lightWall, 1, left, right, top);
        pen.b.addTriangle(lightWall, 1, left, top, right);
    }
    pen.box(stone, 1, {3, s.h + 0.8f, -2}, {0.65f, 1.8f, 0.75f});
    if (!reduced) {
        for (int i = 0; i < 8; ++i) {
            // The lines float 5 mm in front of the chimney face at z = -1.625, so the two surfaces
            // do not compete for the same depth.
            pen.box(packColor(108, 96, 78), 1, {3, s.h + 0.16f * static_cast<float>(i), -1.61f},
                    {0.67f, 0.025f, 0.02f});
        }
    }
}

void addCorrugatedRoof(Pen& pen, const Shell& s)
{
    const int n = corrugatedRoofPitches(s.w);
    const float x0 = -s.w / 2;
    const float zb = -s.d / 2 - 0.3f;
    const float zf = s.d / 2 + 0.4f;
    const float crest = s.h + 0.055f;
    // Lays whole 0.3 m pitches from the left wall line: a 14 m width gives 46, ending at x = 6.8.
    // Each is a 0.15 m rise and a 0.15 m fall, both wound to face up.
    for (int i = 0; i < n; ++i) {
        const float x = x0 + 0.3f * static_cast<float>(i);
        pen.b.addQuad(metal, 3, {x, s.h, zb}, {x, s.h, zf}, {x + 0.15f, crest, zf}, {x + 0.15f, crest, zb});
        pen.b.addQuad(metal, 3, {x + 0.15f, crest, zb}, {x + 0.15f, crest, zf}, {x + 0.3f, s.h, zf},
                      {x + 0.3f, s.h, zb});
    }
}

// Serves two kinds. Heights and the front line follow the shell, but the posts are fixed at x =
// 6.5 either side, 0.5 m in from the ends of the 14 m both shells have.
void addPorchFittings(Pen& pen, const Shell& s, uint32_t sign)
{
    pen.box(sign, 3, {0, s.h + 0.4f, s.d / 2}, {8, 0.78f, 0.17f});
    pen.box(rustRed, 3, {0, s.h - 0.12f, s.d / 2 + 1.2f}, {s.w, 0.12f, 2.4f});
    for (const float x : {-6.5f, 6.5f}) {
        pen.tube(metal, 3, 8, {x, 0, s.d / 2 + 2.3f}, {x, s.h, s.d / 2 + 2.3f}, 0.07f);
    }
    pen.slab(timber, 2, {2.8f, 0.48f, 2.5f}, {2.2f, 0.96f, 0.8f}, 0.025f);
    pen.box(metal, 3, {2.8f, 0.97f, 2.5f}, {2.25f, 0.04f, 0.85f});
}

// Takes no shell: the 9 and 12 used here are half the depth and width that shellOf gives
// LargeMetalShed, so both places must change together.
void addLargeShedFittings(Pen& pen)
{
    for (const float x : {-12.0f, 0.0f, 12.0f}) {
        pen.box(rustRed, 3, {x, 2.5f, 9}, {0.22f, 5, 0.22f});
        pen.box(metal, 3, {x, 4.75f, 9}, {0.32f, 0.5f, 0.32f});
    }
    for (const float z : {-7.0f, -3.0f, 1.0f, 5.0f}) {
        pen.tube(metal, 3, 8, {-11.8f, 4.75f, z}, {11.8f, 4.75f, z}, 0.07f);
        pen.tube(rustRed, 3, 8, {-11.8f, 4.3f, z}, {0, 4.8f, z}, 0.04f);
        pen.tube(rustRed, 3, 8, {0, 4.8f, z}, {11.8f, 4.3f, z}, 0.04f);
    }
    pen.box(packColor(153, 126, 81), 3, {0, 5.5f, 9}, {10, 0.8f, 0.16f});
    for (const float xc : {-6.0f, 6.0f}) {
        // The bars are 0.09 m thick but 0.08 m apart, so they overlap into one ribbed band.
        for (int i = 0; i < 7; ++i) {
            const float y = 4.35f + 0.08f * static_cast<float>(i);
            pen.tube(metal, 3, 6, {xc - 5.65f, y, 9.1f}, {xc + 5.65f, y, 9.1f}, 0.045f);
        }
    }
    const uint32_t stripes[2] = {packColor(186, 151, 69), packColor(48, 61, 55)};
    for (const float x : {-11.5f, 11.5f}) {
        // Restarting the count for each side gives both the same order of colours.
        int k = 0;
        for (const float y : {0.35f, 0.65f, 0.95f, 1.25f, 1.55f, 1.85f}) {
            pen.box(stripes[k % 2], 3, {x, y, 9.15f}, {0.24f, 0.14f, 0.12f});
            ++k;
        }
    }
}

void addLongCounterFittings(Pen& pen, const Shell& s)
{
    pen.box(packColor(117, 71, 43), 2, {0, 0.53f, -3.5f}, {10, 1.06f, 0.9f});
    pen.box(metal, 3, {0, 1.08f, -3.5f}, {10.15f, 0.06f, 1.03f});
    pen.box(packColor(153, 72, 42), 3, {0, s.h + 0.55f, s.d / 2}, {8, 1.05f, 0.16f});
    pen.box(packColor(173, 139, 92), 3, {0, s.h - 0.1f, s.d / 2 + 1.2f}, {s.w, 0.16f, 2.5f});
    for (const float x : {-7.5f, 7.5f}) {
        pen.tube(metal, 3, 8, {x, 0, s.d / 2 + 2.2f}, {x, s.h, s.d / 2 + 2.2f}, 0.08f);
    }
}

void addOpenBuildingFittings(Pen& pen, const Shell& s)
{
    pen.box(rustRed, 3, {0, s.h - 0.1f, s.d / 2}, {s.w, 0.2f, 0.14f});
    pen.box(rustRed, 3, {-s.w / 2, s.h / 2, s.d / 2}, {0.16f, s.h, 0.16f});
    pen.box(rustRed, 3, {s.w / 2, s.h / 2, s.d / 2}, {0.16f, s.h, 0.16f});
    for (const float x : {-5.0f, 5.0f}) {
        pen.tube(rustRed, 3, 8, {x, 0, -4}, {x, 2.6f, -4}, 0.07f);
        pen.box(timber, 2, {x, 1, -3}, {2, 0.12f, 1.7f});
    }
    pen.tube(metal, 3, 6, {-7, 0, -5}, {7, 2.8f, -5}, 0.03f);
}

void addBuilding(Pen& pen, int kind, bool reduced)
{
    const Shell s = shellOf(kind);
    const uint32_t wall = s.metalWalls ? metal : lightWall;
    const int wallKind = s.metalWalls ? 3 : 1;
    // The slab's top is at y = 0, where the walls start; its 0.8 m goes below ground.
    pen.box(stone, 1, {0, -0.4f, 0}, {s.w + 0.5f, 0.8f, s.d + 0.5f});
    pen.box(wall, wallKind, {-s.w / 2, s.h / 2, 0}, {0.24f, s.h, s.d});
    pen.box(wall, wallKind, {s.w / 2, s.h / 2, 0}, {0.24f, s.h, s.d});
    pen.box(wall, wallKind, {0, s.h / 2, -s.d / 2}, {s.w, s.h, 0.24f});
    if (s.front) {
        addFrontWall(pen, s, wall, wallKind);
    }
    if (kind == kindValue(SiteKind::GabledHouse)) {
        addGableRoof(pen, s, reduced);
        // The gable roof is complete in itself; going on would lay the corrugated roof through it.
        return;
    }
    if (kind == kindValue(SiteKind::LargeMetalShed) || kind == kindValue(SiteKind::PorchBuilding)
        || kind == kindValue(SiteKind::LongCounterBuilding)) {
        // A flat sheet under the corrugation, its top at s.h + 0.0025 just covering the valleys at
        // s.h.
        pen.box(metal, 3, {0, s.h - 0.025f, 0}, {s.w + 0.45f, 0.055f, s.d + 0.45f});
    }
    addCorrugatedRoof(pen, s);
    switch (kind) {
    case kindValue(SiteKind::GeneralStore):
        addPorchFittings(pen, s, packColor(160, 131, 75));
        break;
    case kindValue(SiteKind::PorchBuilding):
        addPorchFittings(pen, s, packColor(99, 122, 71));
        break;
    case kindValue(SiteKind::LargeMetalShed):
        addLargeShedFittings(pen);
        break;
    case kindValue(SiteKind::LongCounterBuilding):
        addLongCounterFittings(pen, s);
        break;
    default:
        // Only OpenMetalBuilding gets here: the gabled house has returned and the other four kinds
        // have cases.
        if (!reduced) {
            addOpenBuildingFittings(pen, s);
        }
        break;
    }
}

}  // namespace

int corrugatedRoofPitches(float width)
{
    // The quotient is cut down, so an error just below a whole number would lose a pitch; in
    // double, 24 / 0.3 comes to 80.
    return static_cast<int>(std::floor(static_cast<double>(width) / 0.3));
}

MeshBuilder buildSiteMesh(int kind, int reduced)
{
    MeshBuilder b;
    Pen pen{b};
    switch (kind) {
    case kindValue(SiteKind::Well):
        addWell(pen, reduced != 0);
        break;
    case kindValue(SiteKind::HoopHouse):
        addHoopFrame(pen);
        break;
    case kindValue(SiteKind::GabledHouse):
    case kindValue(SiteKind::GeneralStore):
    case kindValue(SiteKind::OpenMetalBuilding):
    case kindValue(SiteKind::LargeMetalShed):
    case kindValue(SiteKind::PorchBuilding):
    case kindValue(SiteKind::LongCounterBuilding):
        addBuilding(pen, kind, reduced != 0);
        break;
    default:
        break;
    }
    return b;
}

Model buildSiteModel(int kind, int reduced) { return buildSiteMesh(kind, reduced).toModel(false); }

}  // namespace korvale
