/*
 * Assembles the landmarks from boxes, chamfered slabs and capped tubes in fixed local coordinates.
 * A Pen wraps a local MeshBuilder, so the drawing calls fill the list that the function then
 * returns by value. The variant switches furnishing or scrap on, and the proxy builder makes a few
 * large shapes per kind that follow the detailed sizes where both are built here. The model
 * functions at the end build a mesh and upload it in one step.
 */
#include "render/models/landmark_models.h"

#include "gfx/math.h"
#include "world/points_of_interest.h"

namespace korvale {

namespace {

// The notation the landmarks are drawn in: slabs, axis-aligned boxes and tubes
// capped at both ends.
struct Pen {
    // A reference to the caller's builder, which must outlive the Pen.
    MeshBuilder& b;
    Matrix identity = MatrixIdentity();

    void slab(uint32_t color, int kind, Vector3 centre, Vector3 size, float chamfer)
    {
        b.addChamferedSlab(color, kind, centre, size, chamfer);
    }
    void box(uint32_t color, int kind, Vector3 centre, Vector3 size) { b.addBox(color, kind, centre, size, identity); }
    void tube(uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r0, float r1)
    {
        b.addTube(color, kind, segments, true, true, start, end, r0, r1);
    }
    void tube(uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r)
    {
        tube(color, kind, segments, start, end, r, r);
    }
};

const uint32_t dinerWall = packColor(176, 165, 132);
const uint32_t dinerTrim = packColor(129, 132, 118);
const uint32_t dinerRed = packColor(127, 64, 44);

// Draws one half of the front, with s = -1 or 1 mirroring it in x. The wall pieces span 1.5 to 8
// from the centre, which leaves a doorway 3 wide between the halves.
void addDinerFront(Pen& pen, float s, bool furnished)
{
    // The lower panel ends at y = 1.31 and the upper one starts at 2.7; the gap between them is
    // the window band, divided by the uprights below.
    pen.box(dinerRed, 3, {4.75f * s, 0.66f, 5}, {6.5f, 1.3f, 0.18f});
    pen.box(dinerWall, 3, {4.75f * s, 3.05f, 5}, {6.5f, 0.7f, 0.18f});
    // The window openings stay open: no glass.
    for (const float x : {1.62f, 3.16f, 4.7f, 6.24f, 7.78f}) {
        pen.box(dinerTrim, 3, {x * s, 1.98f, 5}, {0.055f, 1.4f, 0.27f});
    }
    pen.box(dinerTrim, 3, {4.75f * s, 1.32f, 5}, {6.5f, 0.07f, 0.34f});
    pen.box(dinerTrim, 3, {4.75f * s, 2.67f, 5}, {6.5f, 0.07f, 0.34f});
    for (const float y : {0.23f, 0.42f, 0.61f, 0.8f, 0.99f}) {
        // The strips are centred at z = 5.105 because the wall's front face is at 5 + 0.09 = 5.09;
        // any further back and they would sink into it.
        pen.box(dinerTrim, 3, {4.75f * s, y, 5.105f}, {6.4f, 0.026f, 0.018f});
    }
    for (const float z : {-3.0f, 0.3f, 3.2f}) {
        pen.slab(dinerRed, 5, {6.5f * s, 0.58f, z}, {1.55f, 0.25f, 1.85f}, 0.12f);
        // The seat back stands on the outer side of its bench, so both rows of booths face the
        // middle of the room.
        pen.slab(dinerRed, 5, {7.22f * s, 1.04f, z}, {0.22f, 0.85f, 1.85f}, 0.08f);
        // The benches above are built for either variant; only the tables depend on this flag.
        if (furnished) {
            pen.tube(dinerTrim, 3, 12, {4.85f * s, 0.2f, z}, {4.85f * s, 1.03f, z}, 0.08f);
            pen.slab(dinerWall, 1, {4.85f * s, 1.08f, z}, {1.35f, 0.1f, 1.74f}, 0.16f);
        }
    }
}

}  // namespace

MeshBuilder buildDinerMesh(int variant)
{
    MeshBuilder b;
    Pen pen{b};
    // Only variant 0 is furnished; negative and larger values both give the bare room.
    const bool furnished = variant == 0;
    pen.slab(packColor(132, 122, 102), 1, {0, 0.1f, 0}, {16.4f, 0.2f, 10.4f}, 0.24f);
    pen.box(dinerWall, 3, {0, 1.7f, -5}, {16, 3.4f, 0.18f});
    for (const float s : {-1.0f, 1.0f}) {
        pen.box(dinerWall, 3, {8 * s, 1.7f, 0}, {0.18f, 3.4f, 10});
        for (int i = 0; i < 20; ++i) {
            const float y = 0.35f + 0.12f * static_cast<float>(i);
            // The side wall's outer face is at 8.09, so a tube of radius 0.022 centred at 8.104 is
            // partly sunk and shows as a rib. The 20 ribs climb from y = 0.35 to 2.63.
            pen.tube(dinerTrim, 3, 6, {8.104f * s, y, -4.9f}, {8.104f * s, y, 4.9f}, 0.022f);
        }
    }
    for (const float s : {-1.0f, 1.0f}) {
        addDinerFront(pen, s, furnished);
    }
    // This piece bridges the doorway. It starts at y = 2.6, below the tops of the two posts at
    // 2.7, so they overlap.
    pen.box(dinerWall, 3, {0, 3.0f, 5}, {3, 0.8f, 0.18f});
    pen.box(dinerTrim, 3, {-1.5f, 1.35f, 5}, {0.1f, 2.7f, 0.3f});
    pen.box(dinerTrim, 3, {1.5f, 1.35f, 5}, {0.1f, 2.7f, 0.3f});
    // The roof's underside is at 3.35 while the walls reach 3.4, so the overlap closes the joint.
    pen.slab(dinerTrim, 3, {0, 3.45f, 0}, {16.8f, 0.2f, 10.8f}, 0.28f);
    // The bound is inclusive: 33 ribs at a spacing of 0.5 run from x = -8 to 8.
    for (int k = 0; k <= 32; ++k) {
        const float x = -8.0f + 0.5f * static_cast<float>(k);
        pen.tube(packColor(115, 112, 96), 3, 6, {x, 3.59f, -5.2f}, {x, 3.59f, 5.2f}, 0.029f);
    }
    if (furnished) {
        pen.slab(dinerRed, 3, {0, 0.56f, -3.9f}, {7.0f, 1.1f, 0.85f}, 0.08f);
        pen.slab(dinerWall, 1, {0, 1.16f, -3.9f}, {7.3f, 0.13f, 1.0f}, 0.14f);
    }
    // The stools stay in both variants, even when the counter behind them is left out.
    for (const float x : {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f}) {
        pen.tube(dinerTrim, 3, 10, {x, 0.15f, -2.8f}, {x, 0.74f, -2.8f}, 0.055f);
        pen.tube(dinerRed, 5, 20, {x, 0.73f, -2.8f}, {x, 0.86f, -2.8f}, 0.29f);
    }
    pen.slab(packColor(50, 53, 48), 3, {5.8f, 4.12f, -2.8f}, {1.1f, 0.95f, 1.2f}, 0.13f);
    for (int i = 0; i < 8; ++i) {
        // The slats are centred at z = -2.18, just ahead of the rooftop box's front face at -2.8 +
        // 0.6 = -2.2.
        pen.box(dinerTrim, 3, {5.8f, 3.8f + 0.085f * static_cast<float>(i), -2.18f}, {0.87f, 0.031f, 0.022f});
    }
    pen.tube(dinerTrim, 3, 8, {-4, 3.5f, 5}, {-4, 4.5f, 5}, 0.042f);
    pen.tube(dinerTrim, 3, 8, {4, 3.5f, 5}, {4, 4.5f, 5}, 0.042f);
    return b;
}

MeshBuilder buildJunkyardShedMesh(int variant)
{
    MeshBuilder b;
    Pen pen{b};
    const uint32_t post = packColor(66, 68, 58);
    const uint32_t sheet = packColor(128, 118, 92);
    const uint32_t rust = packColor(123, 76, 42);
    for (const float x : {-7.0f, 7.0f}) {
        for (const float z : {-6.0f, -1.0f, 4.0f}) {
            pen.box(post, 3, {x, 1.5f, z}, {0.14f, 3, 0.14f});
        }
        for (int j = 0; j < 50; ++j) {
            // Each step makes one corrugation 0.2 long, out by 0.045 toward +x and back, in two
            // colours. The 50 steps cover z = -6 to 4, the same span as the posts.
            const float l = 0.2f * static_cast<float>(j) - 6.0f;
            b.addQuad(sheet, 3, {x, 0, l}, {x, 3, l}, {x + 0.045f, 3, l + 0.1f}, {x + 0.045f, 0, l + 0.1f});
            b.addQuad(rust, 3, {x + 0.045f, 0, l + 0.1f}, {x + 0.045f, 3, l + 0.1f}, {x, 3, l + 0.2f},
                      {x, 0, l + 0.2f});
        }
    }
    pen.box(sheet, 3, {0, 1.5f, -6}, {14, 3, 0.08f});
    // The sheet covers z = -6.3 to 4.3 and overhangs the posts at both ends. No wall is built at z
    // = 4, which leaves that side open.
    pen.box(sheet, 3, {0, 3.08f, -1}, {14.6f, 0.1f, 10.6f});
    for (const float z : {-6.0f, -3.0f, 0.0f, 3.0f}) {
        pen.box(post, 3, {0, 2.92f, z}, {14, 0.17f, 0.08f});
    }
    for (int j = 0; j < 48; ++j) {
        const float x = 0.3f * static_cast<float>(j) - 7.0f;
        pen.tube(rust, 3, 6, {x, 3.15f, -6.3f}, {x, 3.15f, 4.3f}, 0.03f);
    }
    if (variant == 0) {
        for (const float z : {-4.6f, -4.08f, -3.56f, -3.04f, -2.52f, -2.0f}) {
            pen.tube(rust, 3, 10, {-2.7f, 0.2f, z}, {1.7f, 0.2f, z}, 0.095f);
            // The second tube starts at the first one's end, (1.7, 0.2), and rises to y = 0.55 to
            // form the bend.
            pen.tube(rust, 3, 10, {1.7f, 0.2f, z}, {2.1f, 0.55f, z}, 0.095f);
        }
    }
    for (const float x : {-9.0f, -8.65f, -8.3f, -7.95f, -7.6f, -7.25f, -6.9f}) {
        pen.tube(sheet, 3, 8, {x, 0, 1.5f}, {x, 1.8f, 1.2f}, 0.026f);
    }
    // The rail joins the upper ends of the leaning tubes, so its y, z and x range must match
    // theirs.
    pen.tube(rust, 3, 8, {-9, 1.8f, 1.2f}, {-6.9f, 1.8f, 1.2f}, 0.04f);
    return b;
}

MeshBuilder buildLandmarkProxyMesh(int kind)
{
    MeshBuilder b;
    Pen pen{b};
    const uint32_t grey = packColor(127, 119, 95);
    const uint32_t red = packColor(139, 82, 50);
    switch (kind) {
    case kindValue(SiteKind::FuelStation):
        pen.slab(packColor(179, 168, 139), 1, {0, 1.85f, -10.5f}, {16.3f, 3.7f, 11.3f}, 0.13f);
        pen.box(red, 3, {0, 4.5f, 7}, {20, 0.25f, 14});
        // The posts end at the canopy's mid-height, 4.5, and so reach into it from below.
        for (const Vector2 p : {Vector2{-9, 1}, Vector2{-9, 13}, Vector2{9, 1}, Vector2{9, 13}}) {
            pen.tube(grey, 3, 5, {p.x, 0, p.y}, {p.x, 4.5f, p.y}, 0.14f);
        }
        break;
    case kindValue(SiteKind::Diner):
        pen.slab(packColor(171, 155, 121), 3, {0, 1.7f, 0}, {16, 3.4f, 10}, 0.22f);
        pen.box(grey, 3, {0, 3.5f, 0}, {16.8f, 0.22f, 10.6f});
        pen.box(red, 3, {0, 0.7f, 5.1f}, {15.8f, 1.3f, 0.05f});
        break;
    case kindValue(SiteKind::WaterTower):
        for (const Vector2 s : {Vector2{-1, -1}, Vector2{-1, 1}, Vector2{1, -1}, Vector2{1, 1}}) {
            // The legs lean inward, from 3 at the ground to 2.6 at y = 7, where the tank begins.
            pen.tube(grey, 3, 5, {3 * s.x, 0, 3 * s.y}, {2.6f * s.x, 7, 2.6f * s.y}, 0.16f);
        }
        pen.tube(grey, 3, 14, {0, 7, 0}, {0, 10.2f, 0}, 3.4f);
        // The unequal radii turn this tube into a shallow cone, slightly wider than the tank at
        // its base.
        pen.tube(grey, 3, 14, {0, 10.2f, 0}, {0, 11.1f, 0}, 3.5f, 0.16f);
        break;
    case kindValue(SiteKind::Junkyard):
        // The block is centred at z = -1 like the detailed shed, whose walls run from -6 to 4, so
        // the two occupy the same ground.
        pen.slab(grey, 3, {0, 1.7f, -1}, {14, 3.4f, 10}, 0.22f);
        pen.box(grey, 3, {0, 3.5f, -1}, {14.6f, 0.22f, 10.6f});
        break;
    default:
        break;
    }
    return b;
}

// The builder is a temporary that goes once the model is made, so its vertex list is not kept.
Model buildDinerModel(int variant) { return buildDinerMesh(variant).toModel(false); }
Model buildJunkyardShedModel(int variant) { return buildJunkyardShedMesh(variant).toModel(false); }
Model buildLandmarkProxyModel(int kind) { return buildLandmarkProxyMesh(kind).toModel(false); }

}  // namespace korvale
