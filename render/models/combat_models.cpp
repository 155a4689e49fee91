// Pieces are appended in one fixed order; the shotgun's and the dummy's fixed
// piece comes first and the moving piece last, so variants 1 and 2 are the two
// halves of variant 0's list. Weapon metal is built as kind 3 and turned into
// vehicle metal (21) at the end. The free outlines are chamfered rectangles
// within the extents the pieces fit between; all prisms but the receiver stand
// upright.
#include "render/models/combat_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/eight_point_prism.h"
#include "sim/construction/part_kind.h"

namespace korvale {

using namespace detail;

namespace {

// Swaps the last two corners when the winding's normal points away from `towards`, so callers may
// list corners in either order and still get a face turned the way they ask. Only the sign of the
// dot product counts, so `towards` needs no unit length. At exactly zero the given order is kept.
void orientedTriangle(MeshBuilder& b, uint32_t color, int kind, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 towards)
{
    if (dot(cross(sub(p1, p0), sub(p2, p0)), towards) < 0) {
        b.addTriangle(color, kind, p0, p2, p1);
    } else {
        b.addTriangle(color, kind, p0, p1, p2);
    }
}

// Judges the whole quad by its first triangle p0, p1, p2, so the corners must run round the quad
// in order, lie close to one plane, and those three must not fall on one line. The order p0, p3,
// p2, p1 walks the same outline backwards; swapping just two neighbours would cross the quad over
// itself.
void orientedQuad(MeshBuilder& b, uint32_t color, int kind, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3,
                  Vector3 towards)
{
    if (dot(cross(sub(p1, p0), sub(p2, p0)), towards) < 0) {
        b.addQuad(color, kind, p0, p3, p2, p1);
    } else {
        b.addQuad(color, kind, p0, p1, p2, p3);
    }
}

// A ring of eight points about `centre` in the plane of the unit axes e1, e2.
std::array<Vector3, 8> placeOutline(const PrismOutline& outline, Vector3 centre, Vector3 e1, Vector3 e2)
{
    std::array<Vector3, 8> ring{};
    for (std::size_t i = 0; i < 8; ++i) {
        ring[i] = add(centre, add(scale(e1, outline[i].x), scale(e2, outline[i].y)));
    }
    return ring;
}

// Side quads between two rings, each turned away from the line through their
// centres (the outlines are convex about it).
void joinRings(MeshBuilder& b, const std::array<Vector3, 8>& r0, Vector3 c0, const std::array<Vector3, 8>& r1,
               Vector3 c1, int kind, const std::array<uint32_t, 8>& colors)
{
    // Corner i of one ring is joined to corner i of the other, so both rings need the same outline
    // order and the same axes. colors[i] paints the side from corner i to corner i + 1.
    const Vector3 mid = scale(add(c0, c1), 0.5f);
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t n = (i + 1) % 8;
        const Vector3 edgeMid = scale(add(add(r0[i], r0[n]), add(r1[i], r1[n])), 0.25f);
        orientedQuad(b, colors[i], kind, r0[i], r0[n], r1[n], r1[i], sub(edgeMid, mid));
    }
}

// A fan of eight triangles closing a ring, facing `towards`.
void capRing(MeshBuilder& b, uint32_t color, int kind, const std::array<Vector3, 8>& ring, Vector3 centre,
             Vector3 towards)
{
    for (std::size_t i = 0; i < 8; ++i) {
        orientedTriangle(b, color, kind, centre, ring[i], ring[(i + 1) % 8], towards);
    }
}

// Refers to a MeshBuilder it does not own, so the list must outlive it. Each call appends at once,
// which makes the order of calls in the build functions the order of the triangles.
struct Builder {
    MeshBuilder& b;
    const Matrix identity = MatrixIdentity();

    // An upright prism over the (x, z) outline between the end-face centres
    // (x, ya, z) and (x, yb, z).
    void prism(uint32_t color, int kind, Vector3 a, Vector3 c, const PrismOutline& outline)
    {
        // The heights are sorted, so the ends may come top first or bottom first: the machete's
        // lower scale goes in as y -0.0024 and then -0.0104. Only a's x and z are read, so c must
        // share them.
        addEightPointPrism(b, color, kind, outline, std::min(a.y, c.y), std::max(a.y, c.y), a.x, a.z);
    }
    // A prism over the outline between the end-face centres a and c, the
    // outline's first coordinate along e1 and its second along e2, both
    // perpendicular to c - a.
    void prism(const std::array<uint32_t, 8>& sideColors, uint32_t endColor, int kind, Vector3 a, Vector3 c,
               const PrismOutline& outline, Vector3 e1, Vector3 e2)
    {
        const std::array<Vector3, 8> r0 = placeOutline(outline, a, e1, e2);
        const std::array<Vector3, 8> r1 = placeOutline(outline, c, e1, e2);
        joinRings(b, r0, a, r1, c, kind, sideColors);
        // Each cap faces away from the other end, so the prism closes outward whichever way it
        // runs; a and c must differ for that direction to exist.
        capRing(b, endColor, kind, r0, a, sub(a, c));
        capRing(b, endColor, kind, r1, c, sub(c, a));
    }
    void tube(uint32_t color, int kind, int sides, Vector3 start, Vector3 end, float r0, float r1 = -1)
    {
        b.addTube(color, kind, sides, true, true, start, end, r0, r1);
    }
    void box(uint32_t color, int kind, Vector3 centre, Vector3 size) { b.addBox(color, kind, centre, size, identity); }
};

const Vector3 axisX{1, 0, 0};
const Vector3 axisY{0, 1, 0};
const Vector3 axisZ{0, 0, 1};

// The blade is a plate centred on the plane y = 0 whose outline holds x and z, the tip at z -0.34.
// The grip pieces are stacked outward from it at its +z end.
void buildMachete(Builder& m)
{
    MeshBuilder& b = m.b;
    const uint32_t steel = packColor(146, 158, 157);
    const uint32_t steelUnder = packColor(119, 131, 130);
    const uint32_t edge = packColor(214, 221, 210);
    const std::array<Vector2, 7> blade{{{-0.025f, -0.13f},
                                        {-0.029f, -0.27f},
                                        {-0.018f, -0.329f},
                                        {0.004f, -0.34f},
                                        {0.032f, -0.286f},
                                        {0.029f, 0.163f},
                                        {-0.02f, 0.163f}}};
    // The cutting side's face outline is pulled in to leave a ground edge.
    auto face = [&](std::size_t i, float y) {
        // Only points 4 and 5 pass the 0.015 test: their x of 0.032 and 0.029 becomes 0.023 and
        // 0.020. The mid-plane outline keeps the full width, so the side quads slope there and
        // stand upright elsewhere.
        const Vector2 p = blade[i];
        return Vector3{p.x > 0.015f ? p.x - 0.009f : p.x, y, p.y};
    };
    // The flats are fans about a point inside the outline. Its z of -0.06 is used again below to
    // find which way each side faces, so the two must move together.
    const Vector3 top{0, 0.0024f, -0.06f};
    const Vector3 bottom{0, -0.0024f, -0.06f};
    for (std::size_t i = 0; i < 7; ++i) {
        const std::size_t n = (i + 1) % 7;
        orientedTriangle(b, steel, 3, top, face(i, 0.0024f), face(n, 0.0024f), axisY);
        orientedTriangle(b, steelUnder, 3, bottom, face(i, -0.0024f), face(n, -0.0024f), negate(axisY));
    }
    for (std::size_t i = 0; i < 7; ++i) {
        const std::size_t n = (i + 1) % 7;
        // Side i runs from point i to point i + 1, so 3 and 4 are the run from the tip along the
        // +x side, the one that gets the bright colour.
        const uint32_t color = i == 3 || i == 4 ? edge : steel;
        const Vector3 mi{blade[i].x, 0, blade[i].y};
        const Vector3 mn{blade[n].x, 0, blade[n].y};
        const Vector3 out = sub(scale(add(mi, mn), 0.5f), Vector3{0, 0, -0.06f});
        // Two quads per side, one from each flat, meet along the unpulled outline at y = 0. Both
        // take the same outward direction, since they differ only in which flat they rise to.
        orientedQuad(b, color, 3, face(i, 0.0024f), face(n, 0.0024f), mn, mi, out);
        orientedQuad(b, color, 3, face(i, -0.0024f), face(n, -0.0024f), mn, mi, out);
    }

    const PrismOutline scaleOutline = chamferedRectangle(0.046f, 0.17f, 0.008f);
    for (const float s : {1.0f, -1.0f}) {
        m.prism(packColor(79, 57, 37), 2, {0, s * 0.0024f, 0.246f}, {0, s * 0.0104f, 0.246f}, scaleOutline);
    }
    // The pins run 0.0114 each way while the scales end at 0.0104, so 1 mm of each head shows on
    // both sides.
    for (const float z : {0.19f, 0.248f, 0.303f}) {
        m.tube(packColor(174, 157, 110), 3, 8, {0, -0.0114f, z}, {0, 0.0114f, z}, 0.004f);
    }
    // Centred at z 0.158, this block covers the blade's square end at z 0.163 and the start of the
    // scales.
    m.prism(packColor(91, 91, 82), 3, {0, 0.01f, 0.158f}, {0, -0.01f, 0.158f},
            chamferedRectangle(0.056f, 0.012f, 0.003f));
    m.tube(packColor(27, 30, 28), 4, 8, {0, -0.017f, 0.32f}, {0, 0.017f, 0.32f}, 0.006f);
}

// Appends all of the shotgun but the pump, in the frame the pump is also built in, so the two
// lists fit together without an offset. Later pieces are placed against the receiver's outline:
// sides at x 0.035, top at y 0.076, underside at y -0.045.
void buildShotgunFrame(Builder& m)
{
    MeshBuilder& b = m.b;
    const uint32_t blued = packColor(69, 78, 80);
    const uint32_t bright = packColor(106, 115, 113);
    const uint32_t black = packColor(30, 34, 33);
    const uint32_t wood = packColor(114, 75, 43);

    const PrismOutline receiver{{{-0.03f, -0.045f},
                                 {0.03f, -0.045f},
                                 {0.035f, -0.04f},
                                 {0.035f, 0.062f},
                                 {0.024f, 0.076f},
                                 {-0.024f, 0.076f},
                                 {-0.035f, 0.062f},
                                 {-0.035f, -0.04f}}};
    std::array<uint32_t, 8> receiverColors{};
    receiverColors.fill(blued);
    // Side 3 runs from (0.035, 0.062) to (0.024, 0.076) and side 5 is its mirror, so the bright
    // colour falls on the two sloping shoulders beside the flat top. Reordering the outline would
    // move it.
    receiverColors[3] = bright;
    receiverColors[5] = bright;
    m.prism(receiverColors, blued, 3, {0, 0, 0.115f}, {0, 0, -0.14f}, receiver, axisX, axisY);

    // The barrel's end disc at -0.522 is covered by the dark bore disc just ahead
    // of it; the muzzle band and the bore wall continue to -0.54.
    m.tube(blued, 3, 14, {0, 0.055f, -0.12f}, {0, 0.055f, -0.522f}, 0.0175f);
    const float bore = 0.011f;
    for (int k = 0; k < 14; ++k) {
        const float a0 = static_cast<float>(k) * twoPi / 14.0f;
        const float a1 = static_cast<float>(k + 1) * twoPi / 14.0f;
        auto at = [](float angle, float radius, float z) {
            return Vector3{radius * std::cos(angle), 0.055f + radius * std::sin(angle), z};
        };
        // The direction at the half angle points straight out of the strip between a0 and a1. The
        // outer band uses it as it is and the bore wall uses its negative, so the wall is seen
        // from inside.
        const Vector3 out{std::cos(0.5f * (a0 + a1)), std::sin(0.5f * (a0 + a1)), 0};
        orientedQuad(b, packColor(117, 125, 126), 3, at(a0, 0.0175f, -0.522f), at(a1, 0.0175f, -0.522f),
                     at(a1, 0.0175f, -0.54f), at(a0, 0.0175f, -0.54f), out);
        orientedQuad(b, packColor(29, 34, 35), 4, at(a0, bore, -0.54f), at(a1, bore, -0.54f), at(a1, bore, -0.522f),
                     at(a0, bore, -0.522f), negate(out));
    }
    for (int k = 0; k < 14; ++k) {
        const float a0 = static_cast<float>(k) * twoPi / 14.0f;
        const float a1 = static_cast<float>(k + 1) * twoPi / 14.0f;
        // The disc stands 1 mm ahead of the barrel's end at -0.522; in the same plane the two
        // would flicker against each other.
        orientedTriangle(b, packColor(12, 15, 15), 4, {0, 0.055f, -0.523f},
                         {bore * std::cos(a0), 0.055f + bore * std::sin(a0), -0.523f},
                         {bore * std::cos(a1), 0.055f + bore * std::sin(a1), -0.523f}, negate(axisZ));
    }

    m.tube(black, 3, 12, {0, 0.01f, -0.125f}, {0, 0.01f, -0.425f}, 0.015f);
    // The bright collar starts 2 mm before the black tube ends and is 3 mm wider in radius, so it
    // covers that end.
    m.tube(bright, 3, 12, {0, 0.01f, -0.423f}, {0, 0.01f, -0.437f}, 0.018f);
    // Each band reaches from y -0.004 to 0.068 and so crosses both tubes, whose axes lie at y 0.01
    // and 0.055.
    for (const float z : {-0.19f, -0.405f}) {
        m.prism(blued, 3, {0, 0.068f, z}, {0, -0.004f, z}, chamferedRectangle(0.035f, 0.013f, 0.003f));
    }

    // The stock: five rings from the receiver's back to the butt.
    struct Ring {
        float z, y, width, height;
    };
    // The first ring, at z 0.103, sits inside the receiver, whose back is at z 0.115, so no gap
    // opens at the joint. Heights and centres drop towards the butt.
    const Ring rings[5] = {{0.103f, -0.011f, 0.052f, 0.044f},
                           {0.17f, -0.022f, 0.058f, 0.052f},
                           {0.24f, -0.036f, 0.06f, 0.09f},
                           {0.32f, -0.046f, 0.06f, 0.132f},
                           {0.386f, -0.051f, 0.044f, 0.142f}};
    std::array<uint32_t, 8> woodColors{};
    woodColors.fill(wood);
    std::array<Vector3, 8> previous{};
    for (int k = 0; k < 5; ++k) {
        const Vector3 centre{0, rings[k].y, rings[k].z};
        const std::array<Vector3, 8> ring =
            placeOutline(chamferedRectangle(rings[k].width, rings[k].height, 0.012f), centre, axisX, axisY);
        // The first ring has nothing before it and gets the front cap; each later one is joined to
        // the ring before, using that ring's own centre. `previous` is replaced only after the
        // join, and after the loop it holds the butt ring for the rear cap.
        if (k == 0) {
            capRing(b, wood, 2, ring, centre, negate(axisZ));
        } else {
            joinRings(b, previous, {0, rings[k - 1].y, rings[k - 1].z}, ring, centre, 2, woodColors);
        }
        previous = ring;
    }
    capRing(b, wood, 2, previous, {0, rings[4].y, rings[4].z}, axisZ);
    // The pad continues the last ring exactly: that ring is centred at y -0.051 and 0.142 high, so
    // it spans 0.02 to -0.122, the same heights as here.
    m.prism(packColor(30, 34, 33), 4, {0, 0.02f, 0.394f}, {0, -0.122f, 0.394f},
            chamferedRectangle(0.048f, 0.016f, 0.004f));
    m.prism(bright, 3, {0, 0.009f, 0.139f}, {0, 0.003f, 0.139f}, chamferedRectangle(0.024f, 0.05f, 0.006f));

    const Vector3 guard[4] = {
        {-0.025f, -0.052f, 0.075f}, {-0.025f, -0.09f, 0.048f}, {-0.025f, -0.09f, -0.018f}, {-0.025f, -0.043f, -0.029f}};
    for (int k = 0; k < 3; ++k) {
        m.tube(black, 3, 8, guard[k], guard[k + 1], 0.0048f);
    }
    // Starts at the receiver's underside, y -0.045, and ends above the guard's lowest run at y
    // -0.09.
    m.tube(bright, 3, 8, {0, -0.045f, 0.033f}, {0, -0.071f, 0.021f}, 0.004f);

    // Layers on the receiver's side at x 0.035: the dark box reaches x 0.0367 and the lighter one
    // 0.038, so each shows in front of the one beneath.
    m.box(black, 4, {0.0357f, 0.024f, -0.051f}, {0.002f, 0.034f, 0.095f});
    m.box(packColor(133, 137, 124), 3, {0.037f, 0.018f, -0.043f}, {0.002f, 0.023f, 0.059f});
    // Both cross pins end at x 0.036 either way, 1 mm beyond the receiver's sides.
    m.tube(black, 3, 8, {-0.036f, 0.004f, 0.07f}, {0.036f, 0.004f, 0.07f}, 0.005f);
    m.tube(black, 3, 8, {-0.036f, 0.004f, -0.135f}, {0.036f, 0.004f, -0.135f}, 0.005f);

    m.prism(black, 3, {0, 0.08f, 0.078f}, {0, 0.076f, 0.078f}, chamferedRectangle(0.026f, 0.03f, 0.004f));
    m.box(packColor(145, 60, 41), 3, {0, 0.0782f, 0.059f}, {0.0035f, 0.001f, 0.005f});
    m.tube(packColor(200, 175, 109), 3, 8, {0, 0.073f, -0.505f}, {0, 0.081f, -0.505f}, 0.003f);

    // Seven short strokes on each side, from z 0.18 to 0.276. Their x of 0.0308 is just outside
    // the stock, whose half width there is about 0.03; a wider stock would swallow them.
    for (int j = 0; j <= 6; ++j) {
        const float z = 0.016f * static_cast<float>(j);
        for (const float x : {-0.0308f, 0.0308f}) {
            m.tube(packColor(71, 49, 31), 2, 4, {x, -0.027f, 0.18f + z}, {x, -0.05f, 0.19f + z}, 0.0012f);
        }
    }
    m.tube(black, 3, 8, {0, -0.008f, -0.4f}, {0, -0.022f, -0.4f}, 0.004f);
    // Begins at the stock's underside: the ring at z 0.32 is centred at y -0.046 and 0.132 high,
    // which gives -0.112.
    m.tube(black, 3, 8, {0, -0.112f, 0.32f}, {0, -0.126f, 0.32f}, 0.004f);
}

// The pump is built in its place on the gun, so the caller has to move it relative to that place
// and not to its own centre.
void buildShotgunPump(Builder& m)
{
    m.prism(packColor(114, 75, 43), 2, {0, 0.022f, -0.267f}, {0, -0.038f, -0.267f},
            chamferedRectangle(0.037f, 0.166f, 0.008f));
    // Nine ribs from z -0.332 to -0.204. At 0.047 they are wider than the 0.037 grip and reach
    // just below its underside at y -0.038, so they show on both sides and beneath.
    for (int i = 0; i <= 8; ++i) {
        m.box(packColor(69, 48, 31), 2, {0, -0.039f, 0.016f * static_cast<float>(i) - 0.332f},
              {0.047f, 0.003f, 0.004f});
    }
}

void buildDummyStand(Builder& m)
{
    const uint32_t wood = packColor(125, 94, 57);
    // The crossed planks differ in height, with tops at -0.815 and -0.8 and bottoms at -0.925 and
    // -0.92, so no two faces share a plane where they overlap.
    m.prism(wood, 2, {0, -0.815f, 0}, {0, -0.925f, 0}, chamferedRectangle(0.7f, 0.12f, 0.02f));
    m.prism(wood, 2, {0, -0.8f, 0}, {0, -0.92f, 0}, chamferedRectangle(0.12f, 0.7f, 0.02f));
    // The post's foot at y -0.845 goes into both planks, and the two braces meet on it at y -0.35.
    m.prism(wood, 2, {0, -0.095f, 0.045f}, {0, -0.845f, 0.045f}, chamferedRectangle(0.09f, 0.09f, 0.012f));
    m.tube(wood, 2, 6, {-0.3f, -0.8f, 0.05f}, {0, -0.35f, 0.05f}, 0.025f);
    m.tube(wood, 2, 6, {0.3f, -0.8f, 0.05f}, {0, -0.35f, 0.05f}, 0.025f);
    m.tube(packColor(80, 82, 70), 3, 10, {-0.072f, -0.2f, 0.045f}, {0.072f, -0.2f, 0.045f}, 0.02f);
}

void buildDummyBody(Builder& m)
{
    const uint32_t canvas = packColor(176, 155, 113);
    const uint32_t stitch = packColor(89, 71, 45);
    m.prism(canvas, 5, {0, 0.56f, 0}, {0, -0.24f, 0}, chamferedRectangle(0.36f, 0.25f, 0.05f));
    m.b.addEllipsoid(canvas, 5, 12, 8, {0, 0.715f, 0}, {0.145f, 0.18f, 0.135f});
    // Bridges the top of the torso at y 0.56 and the head, whose lowest point is 0.715 - 0.18 =
    // 0.535.
    m.tube(stitch, 5, 10, {0, 0.51f, 0}, {0, 0.59f, 0}, 0.066f);
    for (const float x : {-1.0f, 1.0f}) {
        m.tube(canvas, 5, 10, {0.18f * x, 0.4f, 0}, {0.34f * x, 0.25f, 0.007f}, 0.083f, 0.065f);
        // Starts at the point where the upper section ends and is 1 mm wider there, 0.066 against
        // 0.065, so the joint stays covered.
        m.tube(canvas, 5, 10, {0.34f * x, 0.25f, 0.007f}, {0.33f * x, 0.05f, 0.01f}, 0.066f, 0.052f);
        m.tube(stitch, 5, 4, {0.34f * x, 0.25f, -0.126f}, {0.34f * x, 0.25f, -0.122f}, 0.0017f);
    }
    // The torso's front is at z -0.125, half its depth of 0.25. The patch reaches from there to
    // -0.131, and the stitches below are centred at -0.132 to lie on its face.
    m.prism(packColor(134, 116, 81), 5, {0.12f, 0.3575f, -0.128f}, {0.12f, 0.2425f, -0.128f},
            chamferedRectangle(0.11f, 0.006f, 0.001f));
    for (const float x : {0.072f, 0.1f, 0.128f, 0.156f}) {
        m.tube(stitch, 5, 4, {x, 0.245f, -0.132f}, {x, 0.258f, -0.132f}, 0.0015f);
    }
    // The target's rings are centred on the chest front.
    const Vector3 target{0, 0.15f, -0.127f};
    // Each ring is 28 short tubes laid end to end, centred 2 mm ahead of the chest and so partly
    // sunk into it. The largest radius, 0.178, only just fits the torso's half width of 0.18.
    for (const float radius : {0.045f, 0.105f, 0.178f}) {
        for (int k = 0; k < 28; ++k) {
            const float a0 = static_cast<float>(k) * twoPi / 28.0f;
            const float a1 = static_cast<float>(k + 1) * twoPi / 28.0f;
            m.tube(packColor(116, 70, 49), 5, 4, add(target, {radius * std::cos(a0), radius * std::sin(a0), 0}),
                   add(target, {radius * std::cos(a1), radius * std::sin(a1), 0}), 0.0035f);
        }
    }
    // The ends lie on the head's surface: at x 0.02 and y 0.727 the ellipsoid's front is at about
    // z -0.133. Changing the head's size would bury or lift these strokes.
    m.tube(stitch, 5, 4, {-0.038f, 0.747f, -0.128f}, {-0.02f, 0.727f, -0.133f}, 0.0035f);
    m.tube(stitch, 5, 4, {0.02f, 0.727f, -0.133f}, {0.038f, 0.747f, -0.128f}, 0.0035f);
}

}  // namespace

// Picks the pieces by part kind and variant and returns the list by value. The fixed piece is
// tested before the moving one in both split objects, which keeps the whole equal to the two
// halves in turn.
MeshBuilder buildCombatMesh(int32_t partKind, int32_t variant)
{
    MeshBuilder builder;
    Builder m{builder};
    const bool whole = variant != 1 && variant != 2;
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::Machete:
        buildMachete(m);
        break;
    case PartKind::PumpShotgun:
        if (whole || variant == 1) {
            buildShotgunFrame(m);
        }
        if (whole || variant == 2) {
            buildShotgunPump(m);
        }
        break;
    case PartKind::PracticeDummy:
        if (whole || variant == 1) {
            buildDummyStand(m);
        }
        if (whole || variant == 2) {
            buildDummyBody(m);
        }
        // Returns before the metal is rewritten, so the dummy's pivot pin stays kind 3.
        return builder;
    default:
        return builder;
    }
    // Runs over the finished list, so the weapon pieces above can all be written with kind 3; wood
    // and the dark kind 4 parts pass through unchanged.
    for (MeshVertex& v : builder.vertices) {
        if (v.materialKind == materialValue(MaterialKind::Steel)) {
            v.materialKind = materialValue(MaterialKind::BareMetal);
        }
    }
    return builder;
}

Model buildCombatModel(int32_t partKind, int32_t variant)
{
    return buildCombatMesh(partKind, variant).toModel(false);
}

}  // namespace korvale
