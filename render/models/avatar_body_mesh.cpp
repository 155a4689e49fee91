/*
 * Builds the skinned avatar body for a set of clothing numbers. The torso comes first because its
 * rings, kept in BodyBuild as vertex indices, supply the edges to which the arms and hips are
 * stitched, and the vertices the neck copies. Each limb then adds rings of its own and joins them
 * band by band, while Outfit answers how thick and what colour each part is. The garment-only
 * flags leave out faces or whole parts. Joint bindings come from height for most vertices, with
 * separate rules at the shoulders, hips and hands, and the finished mesh is emitted once at the
 * end.
 */
#include "render/models/avatar_body_mesh.h"

// The body is rings of 16 shared vertices (k = 0 at +x, 4 at the back +z, 8 at -x,
// 12 at the front -z) stitched into bands in one IndexedSkinMesh, so the whole body
// is one surface whose first triangle (the lowest torso band, facing out) decides the
// facing of the rest. Garments are not shells: they fatten the rings they cover and
// colour the bands. The neck is a second surface in its own builder, continued by the
// head mesh.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_math.h"
#include "render/models/indexed_skin_mesh.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {
namespace {

using Ring = std::vector<int32_t>;

// Numbers compared with the clothing slots. Any other value, 0 included, falls through to the bare
// look: undershirt, underpants, bare feet or bare hands.
constexpr int32_t workShirt = 31, fieldJacket = 32, cargoShorts = 33, workTrousers = 34, workBoots = 36,
                  fingerlessGloves = 37, workGloves = 38;

constexpr uint32_t skinColor = packColor(184, 139, 109);
constexpr uint32_t shirtColor = packColor(135, 151, 144);
constexpr uint32_t jacketColor = packColor(118, 106, 78);
constexpr uint32_t undershirtColor = packColor(199, 196, 171);
constexpr uint32_t trousersColor = packColor(90, 106, 100);
constexpr uint32_t shortsColor = packColor(153, 133, 91);
constexpr uint32_t underpantsColor = packColor(106, 123, 129);
constexpr uint32_t workGlovesColor = packColor(121, 96, 63);
constexpr uint32_t fingerlessColor = packColor(68, 65, 53);
constexpr uint32_t bootUpperColor = packColor(90, 68, 45);
constexpr uint32_t bootSoleColor = packColor(36, 34, 28);

struct RingRow {
    float y, rx, rz, zc;
};

// Bottom to top, and the row numbers matter: ring 0 joins the hips, rings 4 to 8 frame the arm
// holes and ring 9 is where the neck starts. Inserting a row means changing those numbers too.
constexpr RingRow torsoRings[10] = {
    {0.946f, 0.139f, 0.101f, 0.0f}, {1.025f, 0.135f, 0.101f, 0.0f}, {1.12f, 0.139f, 0.104f, 0.0f},
    {1.22f, 0.163f, 0.115f, 0.0f},  {1.28f, 0.178f, 0.116f, 0.0f},  {1.32f, 0.187f, 0.114f, 0.0f},
    {1.355f, 0.191f, 0.11f, 0.0f},  {1.39f, 0.187f, 0.097f, 0.0f},  {1.43f, 0.171f, 0.077f, 0.0f},
    {1.465f, 0.047f, 0.046f, 0.007f},
};

struct ArmRow {
    float y, rx, rz, zc, xc;
};

// Shoulder to wrist; xc is the distance from the midline, mirrored by side. The last height,
// 0.835, is also that of the first and last points of handOutline, where the hand joins.
constexpr ArmRow armRings[11] = {
    {1.31f, 0.059f, 0.063f, 0.0f, 0.231f},     {1.265f, 0.056f, 0.06f, 0.0f, 0.244f},
    {1.2f, 0.051f, 0.054f, 0.0f, 0.258f},      {1.175f, 0.047f, 0.05f, 0.0f, 0.266f},
    {1.145f, 0.043f, 0.047f, 0.0f, 0.274f},    {1.105f, 0.037f, 0.039f, 0.002f, 0.283f},
    {1.07f, 0.042f, 0.041f, 0.002f, 0.288f},   {0.995f, 0.041f, 0.04f, 0.001f, 0.299f},
    {0.91f, 0.03f, 0.03f, 0.0f, 0.308f},       {0.855f, 0.024f, 0.025f, 0.0f, 0.312f},
    {0.835f, 0.02f, 0.023f, -0.001f, 0.315f},
};

// Top to bottom. The rows at 0.71, 0.535 and 0.1 are also the garment edges in legsLowerEdge,
// written with the same literals so that the comparisons include the edge ring itself.
constexpr RingRow legRings[16] = {
    {0.735f, 0.083f, 0.088f, 0.0f},    {0.71f, 0.079f, 0.083f, 0.0f},    {0.675f, 0.074f, 0.078f, 0.0f},
    {0.56f, 0.062f, 0.065f, -0.001f},  {0.535f, 0.057f, 0.06f, -0.001f}, {0.505f, 0.049f, 0.05f, -0.004f},
    {0.475f, 0.046f, 0.046f, -0.004f}, {0.44f, 0.047f, 0.049f, 0.006f},  {0.36f, 0.054f, 0.061f, 0.016f},
    {0.25f, 0.049f, 0.059f, 0.019f},   {0.18f, 0.039f, 0.045f, 0.019f},  {0.145f, 0.035f, 0.038f, 0.018f},
    {0.1f, 0.037f, 0.051f, 0.007f},    {0.065f, 0.05f, 0.118f, -0.046f}, {0.028f, 0.049f, 0.124f, -0.051f},
    {0.014f, 0.043f, 0.111f, -0.048f},
};

// Wrist to wrist around the mitten, thumb toward -z: (y, z).
constexpr Vector2 handOutline[24] = {
    {0.835f, -0.023f}, {0.8f, -0.029f},   {0.782f, -0.048f}, {0.761f, -0.049f}, {0.753f, -0.04f},
    {0.766f, -0.03f},  {0.746f, -0.029f}, {0.708f, -0.028f}, {0.703f, -0.021f}, {0.707f, -0.015f},
    {0.726f, -0.013f}, {0.699f, -0.008f}, {0.695f, 0.0f},    {0.701f, 0.007f},  {0.725f, 0.01f},
    {0.707f, 0.016f},  {0.705f, 0.023f},  {0.712f, 0.029f},  {0.733f, 0.03f},   {0.72f, 0.036f},
    {0.721f, 0.042f},  {0.735f, 0.047f},  {0.781f, 0.039f},  {0.835f, 0.023f},
};

float clamp01(float w) { return std::clamp(w, 0.0f, 1.0f); }

// Joint numbers of one side: left for side -1 (or x < 0).
int32_t upperArmOf(float side) { return side < 0.0f ? 5 : 9; }
int32_t forearmOf(float side) { return side < 0.0f ? 6 : 10; }
// The hand is two past the forearm, not one: joints 7 and 11 get no vertices in this file.
int32_t handOf(float side) { return side < 0.0f ? 8 : 12; }
int32_t thighOf(float side) { return side < 0.0f ? 13 : 16; }
int32_t shinOf(float side) { return side < 0.0f ? 14 : 17; }
int32_t footOf(float side) { return side < 0.0f ? 15 : 18; }

// The weight w moves a vertex from joint a at 0 to joint b at 1.
struct Binding {
    int32_t a, b;
    float w;
};

Binding torsoBinding(float y)
{
    if (y < 1.035f) {
        return {0, 1, clamp01((y - 0.93f) / 0.105f)};
    }
    if (y <= 1.43f) {
        return {1, 2, clamp01((y - 1.07f) / 0.23f)};
    }
    if (y < 1.49f) {
        return {2, 3, clamp01((y - 1.43f) / 0.045f)};
    }
    return {3, 4, clamp01((y - 1.49f) / 0.045f)};
}

Binding armBinding(float side, float y)
{
    if (y >= 0.86f) {
        return {upperArmOf(side), forearmOf(side), clamp01((1.16f - y) / 0.11f)};
    }
    return {forearmOf(side), handOf(side), clamp01((0.86f - y) / 0.065f)};
}

// Same scheme for the knee, 0.545 down to 0.43, and the ankle, 0.16 down to 0.075. The ring at
// 0.475 lies about 0.61 toward the shin.
Binding legBinding(float side, float y)
{
    if (y >= 0.16f) {
        return {thighOf(side), shinOf(side), clamp01((0.545f - y) / 0.115f)};
    }
    return {shinOf(side), footOf(side), clamp01((0.16f - y) / 0.085f)};
}

float ringAngle(int k) { return static_cast<float>(k) * (detail::pi / 8.0f); }

// 16 vertices of an elliptical ring at height y, each bound by bind(x, y).
template <typename Bind>
Ring addRing(IndexedSkinMesh& mesh, float xc, float y, float zc, float rx, float rz, Bind bind)
{
    Ring ring(16);
    for (int k = 0; k < 16; ++k) {
        const float theta = ringAngle(k);
        const Vector3 p{xc + std::cos(theta) * rx, y, zc + std::sin(theta) * rz};
        const Binding b = bind(p.x, p.y);
        ring[static_cast<std::size_t>(k)] = mesh.addVertex(b.a, b.b, p, b.w, 0.0f);
    }
    return ring;
}

// Selects ring vertices in the given order, wrapping modulo 16, so a run may pass the seam: entry
// 20 gives vertex 4. The ring must have all 16 entries.
Ring pick(const Ring& ring, std::initializer_list<int> entries)
{
    Ring out;
    out.reserve(entries.size());
    for (const int k : entries) {
        out.push_back(ring[static_cast<std::size_t>(((k % 16) + 16) % 16)]);
    }
    return out;
}

// The one place where clothing numbers turn into shape and colour. Thickness is added to ring
// radii in metres; even the underpants add 0.003, while gloves change colour only.
struct Outfit {
    int32_t torso = 0, legs = 0, feet = 0, hands = 0;
    bool shirt() const { return torso == workShirt; }
    bool jacket() const { return torso == fieldJacket; }
    bool torsoGarment() const { return shirt() || jacket(); }
    float torsoThickness() const { return shirt() ? 0.01f : jacket() ? 0.017f : 0.0f; }
    float sleeveThickness() const { return shirt() ? 0.01f : jacket() ? 0.012f : 0.0f; }
    uint32_t torsoColor() const { return shirt() ? shirtColor : jacket() ? jacketColor : undershirtColor; }
    bool legsGarment() const { return legs == cargoShorts || legs == workTrousers; }
    float legsThickness() const { return legsGarment() ? 0.009f : 0.003f; }
    uint32_t legsColor() const
    {
        return legs == workTrousers ? trousersColor : legs == cargoShorts ? shortsColor : underpantsColor;
    }
    // The garment's lower edge, metres above the soles.
    float legsLowerEdge() const { return legs == workTrousers ? 0.1f : legs == cargoShorts ? 0.535f : 0.71f; }
    // Where the sleeves end, for the torso-garment-only cut.
    float sleeveEnd() const { return shirt() ? 1.175f : jacket() ? 0.835f : 10.0f; }
    bool sleeved(float y) const { return jacket() || (shirt() && y >= 1.175f); }
    bool boots() const { return feet == workBoots; }
    bool gloved() const { return hands == workGloves || hands == fingerlessGloves; }
    uint32_t handColor() const
    {
        return hands == workGloves ? workGlovesColor : hands == fingerlessGloves ? fingerlessColor : skinColor;
    }
};

// Holds references, so the mesh and outfit must outlive it. The torso rings are indices into that
// mesh and stay valid because vertices are only appended.
struct BodyBuild {
    IndexedSkinMesh& mesh;
    const Outfit& outfit;
    std::vector<Ring> torso;
};

void buildTorso(BodyBuild& build, bool faces)
{
    IndexedSkinMesh& mesh = build.mesh;
    const Outfit& outfit = build.outfit;
    const float t = outfit.torsoThickness();
    for (int r = 0; r < 10; ++r) {
        const RingRow& row = torsoRings[r];
        // The end rings keep their bare size whatever is worn, since the hips and the neck
        // continue from them. In between, depth grows by 0.65 of what the width does: a jacket
        // adds 0.017 to rx and about 0.011 to rz.
        const bool covered = r >= 1 && r <= 8;
        const float rx = row.rx + (covered ? t : 0.0f);
        const float rz = row.rz + (covered ? 0.65f * t : 0.0f);
        build.torso.push_back(addRing(mesh, 0.0f, row.y, row.zc, rx, rz,
                                      [](float, float y) { return torsoBinding(y); }));
    }
    // The shoulders blend into the upper arms.
    for (int r = 4; r <= 8; ++r) {
        for (const int32_t index : build.torso[static_cast<std::size_t>(r)]) {
            IndexedSkinMesh::Vertex& v = mesh.vertices[static_cast<std::size_t>(index)];
            const float ax = std::fabs(v.position.x);
            if (ax > 0.15f) {
                v.jointA = 2;
                v.jointB = upperArmOf(v.position.x);
                // Replaces the height-based binding near the armpits. The share of the upper arm
                // rises with distance from the midline: 0.176 gives about 0.41, and 0.191 would
                // give 0.61 but is held at 0.6. The first arm ring belongs wholly to the upper
                // arm, so the stitched band carries the rest of the change.
                v.weight = std::clamp((ax - 0.145f) / 0.075f, 0.1f, 0.6f);
                v.blend = 0.0f;
            }
        }
    }
    // The vertices are needed even without torso faces, because the hips are stitched to ring 0.
    if (!faces) {
        return;
    }
    for (int j = 0; j <= 8; ++j) {
        const Ring& r = build.torso[static_cast<std::size_t>(j)];
        const Ring& s = build.torso[static_cast<std::size_t>(j + 1)];
        for (int k = 0; k < 16; ++k) {
            // The two arm holes between rings 4 and 8.
            if (j >= 4 && j <= 7 && (k == 0 || k == 7 || k == 8 || k == 15)) {
                // Skipping columns 15 and 0 opens a gap from vertex 15 to vertex 1, and 7 and 8
                // one from vertex 7 to 9. buildArm walks exactly these rims, so both places must
                // change together.
                continue;
            }
            const int32_t rk = r[static_cast<std::size_t>(k)], rn = r[static_cast<std::size_t>((k + 1) % 16)];
            const int32_t sk = s[static_cast<std::size_t>(k)], sn = s[static_cast<std::size_t>((k + 1) % 16)];
            Vector3 c{0.0f, 0.0f, 0.0f};
            for (const int32_t index : {rk, sk, sn, rn}) {
                c = detail::add(c, mesh.vertices[static_cast<std::size_t>(index)].position);
            }
            c = detail::scale(c, 0.25f);
            const float ax = std::fabs(c.x);
            // Bends the neckline into a parabola across the chest: in front the cloth limit is
            // 1.35 at the midline and 1.43 at 0.105 to either side, where q is 1.
            const float q = (ax / 0.105f) * (ax / 0.105f);
            // Without a garment: a sleeveless undershirt with a scooped neckline, lower in front.
            const bool neckline = (c.z >= 0.0f ? c.y < 1.414f + 0.032f * q : c.y < 1.35f + 0.08f * q) && ax < 0.178f;
            const bool covered = outfit.torsoGarment() || c.y < 1.28f || neckline;
            // The top band has its centre at 1.4475, just above this limit, so it is skin unless a
            // jacket covers it, and then only from 0.07 outward, which leaves the collar open.
            const bool cloth = covered && (c.y <= 1.445f || (outfit.jacket() && ax >= 0.07f));
            const uint32_t color = cloth ? outfit.torsoColor() : skinColor;
            const int32_t kind = cloth ? kindValue(MaterialKind::Fabric) : kindValue(MaterialKind::Skin);
            mesh.addTriangle(rk, sk, sn, color, kind);
            mesh.addTriangle(rk, sn, rn, color, kind);
        }
    }
}

void buildNeck(const BodyBuild& build, SkinnedMeshBuilder& head)
{
    IndexedSkinMesh neck;
    Ring base;
    // Copies the top torso ring, bindings included, since indices of one mesh mean nothing in
    // another. Equal positions and weights keep the seam closed in any pose.
    for (const int32_t index : build.torso[9]) {
        const IndexedSkinMesh::Vertex& v = build.mesh.vertices[static_cast<std::size_t>(index)];
        base.push_back(neck.addVertex(v.jointA, v.jointB, v.position, v.weight, v.blend));
    }
    const Ring middle = addRing(neck, 0.0f, 1.49f, 0.005f, 0.043f, 0.044f,
                                [](float, float) { return Binding{3, 4, 0.0f}; });
    // The weight is what torsoBinding would give at this height: (1.515 - 1.49) / 0.045, about
    // 0.556 of joint 4.
    const Ring top = addRing(neck, 0.0f, 1.515f, -0.011f, 0.051f, 0.061f,
                             [](float, float) { return Binding{3, 4, 0.555555f}; });
    neck.stitchRings(base, middle, skinColor, kindValue(MaterialKind::Skin), false, true);
    neck.stitchRings(middle, top, skinColor, kindValue(MaterialKind::Skin), false, true);
    neck.emitTo(head);
}

// The hand slab of one side, stitched to the arm's last ring.
void buildHand(BodyBuild& build, float side, const Ring& wristRing)
{
    IndexedSkinMesh& mesh = build.mesh;
    const Outfit& outfit = build.outfit;
    const uint32_t handColor = outfit.handColor();
    const int32_t handKind = outfit.gloved() ? kindValue(MaterialKind::Fabric) : kindValue(MaterialKind::Skin);
    Ring layerA(24), layerB(24);
    for (int l = 0; l < 24; ++l) {
        const float y = handOutline[l].x;
        const float z = handOutline[l].y;
        // The palm is 0.03 thick and the fingers 0.013. Only the two wrist points lie above 0.815;
        // they share the binding of the last arm ring, and all others follow the hand joint alone.
        const float half = y >= 0.745f ? 0.015f : 0.0065f;
        const Binding b = y > 0.815f ? armBinding(side, y) : Binding{handOf(side), handOf(side), 0.0f};
        const float blend = (l == 0 || l == 23) ? 0.01f : 0.0f;
        layerA[static_cast<std::size_t>(l)] = mesh.addVertex(b.a, b.b, {side * 0.317f - half, y, z}, b.w, blend);
        layerB[static_cast<std::size_t>(l)] = mesh.addVertex(b.a, b.b, {side * 0.317f + half, y, z}, b.w, blend);
    }
    // The arm ring starts at vertex 14, halfway between front and +x, because the four wrist
    // corners start at front +x. Both loops then run +x, back, -x, front, and the band does not
    // twist.
    mesh.stitchRings(pick(wristRing, {14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}),
                     Ring{layerB[0], layerB[23], layerA[23], layerA[0]}, handColor, handKind, true, true);

    // Fingerless gloves leave the fingers bare below 0.755.
    auto colorAt = [&](float y, uint32_t& color, int32_t& kind) {
        const bool bare = outfit.hands == fingerlessGloves && y < 0.755f;
        color = bare ? skinColor : handColor;
        kind = bare ? kindValue(MaterialKind::Skin) : handKind;
    };
    // Rims the slab between its two layers. The edge from point 23 back to point 0 is left out
    // because the wrist band is attached there.
    for (int l = 0; l < 23; ++l) {
        uint32_t color;
        int32_t kind;
        colorAt(handOutline[l].x, color, kind);
        const std::size_t a = static_cast<std::size_t>(l), b = a + 1;
        mesh.addTriangle(layerA[a], layerA[b], layerB[b], color, kind);
        mesh.addTriangle(layerA[a], layerB[b], layerB[a], color, kind);
    }

    // Ear clipping of the outline in (y, z).
    double shoelace = 0.0;
    for (int l = 0; l < 24; ++l) {
        const Vector2 p = handOutline[l], q = handOutline[(l + 1) % 24];
        shoelace += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    // Makes the corner tests below independent of the outline's direction. The table as written
    // gives a negative sum, so the sign is -1.
    const float sign = shoelace > 0.0 ? 1.0f : -1.0f;
    auto crossAt = [](Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    std::vector<int> remaining(24);
    for (int l = 0; l < 24; ++l) {
        remaining[static_cast<std::size_t>(l)] = l;
    }
    while (remaining.size() >= 3) {
        const std::size_t n = remaining.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n && !clipped; ++i) {
            const int prev = remaining[(i + n - 1) % n], cur = remaining[i], next = remaining[(i + 1) % n];
            const Vector2 a = handOutline[prev], b = handOutline[cur], c = handOutline[next];
            // Reflex and nearly straight corners cannot be cut off as ears; the small threshold
            // also rejects slivers.
            if (!(crossAt(a, b, c) * sign > 1e-8f)) {
                continue;
            }
            bool empty = true;
            for (std::size_t m = 0; m < n && empty; ++m) {
                const int other = remaining[m];
                if (other == prev || other == cur || other == next) {
                    continue;
                }
                const Vector2 p = handOutline[other];
                // A remaining point inside the candidate triangle or on its border blocks the cut,
                // which would otherwise cover ground outside the hand, such as the gap beside the
                // thumb.
                if (crossAt(a, b, p) * sign >= 0.0f && crossAt(b, c, p) * sign >= 0.0f
                    && crossAt(c, a, p) * sign >= 0.0f) {
                    empty = false;
                }
            }
            if (!empty) {
                continue;
            }
            uint32_t color;
            int32_t kind;
            colorAt((a.x + b.x + c.x) / 3.0f, color, kind);
            const std::size_t ip = static_cast<std::size_t>(prev), ic = static_cast<std::size_t>(cur),
                              in = static_cast<std::size_t>(next);
            // The layers face opposite ways, so each ear is wound one way on layerA and the other
            // way on layerB.
            if (shoelace > 0.0) {
                mesh.addTriangle(layerA[ip], layerA[in], layerA[ic], color, kind);
                mesh.addTriangle(layerB[ip], layerB[ic], layerB[in], color, kind);
            } else {
                mesh.addTriangle(layerA[ip], layerA[ic], layerA[in], color, kind);
                mesh.addTriangle(layerB[ip], layerB[in], layerB[ic], color, kind);
            }
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        // Without an ear the list would never shrink, so stopping here prevents an endless loop.
        // When each pass finds one, 24 points give 22 triangles per layer.
        if (!clipped) {
            break;
        }
    }
}

void buildArm(BodyBuild& build, float side, bool torsoOnly, bool hands)
{
    IndexedSkinMesh& mesh = build.mesh;
    const Outfit& outfit = build.outfit;
    const std::vector<Ring>& torso = build.torso;
    auto at = [&torso](int ring, int k) { return torso[static_cast<std::size_t>(ring)][static_cast<std::size_t>(k)]; };

    // Twelve rim vertices in a fixed order: bottom, up the back, top, down the front. On the left
    // the walk is collected front first, so all but the first entry are reversed to match.
    Ring hole;
    if (side > 0.0f) {
        hole.push_back(at(4, 0));
        for (int r = 4; r <= 8; ++r) {
            hole.push_back(at(r, 1));
        }
        hole.push_back(at(8, 0));
        for (int r = 8; r >= 4; --r) {
            hole.push_back(at(r, 15));
        }
    } else {
        hole.push_back(at(4, 8));
        for (int r = 4; r <= 8; ++r) {
            hole.push_back(at(r, 9));
        }
        hole.push_back(at(8, 8));
        for (int r = 8; r >= 4; --r) {
            hole.push_back(at(r, 7));
        }
        std::reverse(hole.begin() + 1, hole.end());
    }

    std::vector<Ring> rings;
    std::vector<bool> sleeved;
    for (const ArmRow& row : armRings) {
        const bool sleeve = outfit.sleeved(row.y);
        const float thickness = sleeve ? outfit.sleeveThickness() : 0.0f;
        rings.push_back(addRing(mesh, side * row.xc, row.y, row.zc, row.rx + thickness, row.rz + thickness,
                                [side](float, float y) { return armBinding(side, y); }));
        sleeved.push_back(sleeve);
        // The check comes after the ring is added, so the ring at the sleeve's end is kept: a
        // shirt stops after four rings. With no garment the end is 10, above the whole arm, and
        // only the first ring remains.
        if (torsoOnly && row.y <= outfit.sleeveEnd()) {
            break;
        }
    }
    // A band takes the look of its lower ring. Under a shirt the band ending at 1.175 is cloth and
    // the next is skin, narrowing from rx 0.057 to 0.043 and so forming the hem.
    auto bandColor = [&](std::size_t ring) { return sleeved[ring] ? outfit.torsoColor() : skinColor; };
    auto bandKind = [&](std::size_t ring) {
        return sleeved[ring] ? kindValue(MaterialKind::Fabric) : kindValue(MaterialKind::Skin);
    };

    // Both shoulder loops start at the vertex nearest the torso and go by way of the back, in step
    // with the hole. That vertex is 0 on the left arm and 8 on the right, where the order must run
    // backwards.
    const Ring shoulder = side < 0.0f ? rings[0]
                                      : pick(rings[0], {8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9});
    mesh.stitchRings(hole, shoulder, bandColor(0), bandKind(0), side < 0.0f, true);
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        mesh.stitchRings(rings[r], rings[r + 1], bandColor(r + 1), bandKind(r + 1), true, true);
    }
    if (hands && rings.size() == std::size(armRings)) {
        buildHand(build, side, rings.back());
    }
}

void buildHipsAndLegs(BodyBuild& build, bool legsOnly)
{
    IndexedSkinMesh& mesh = build.mesh;
    const Outfit& outfit = build.outfit;
    const uint32_t legsColor = outfit.legsColor();

    Ring hip(16);
    for (int k = 0; k < 16; ++k) {
        const float theta = ringAngle(k);
        const Vector3 p{std::cos(theta) * 0.169f, 0.88f, std::sin(theta) * 0.111f + 0.007f};
        // The thigh's share fades to zero at the midline, so the jump from left to right thigh
        // there causes no tear. The factor is (0.935 - 0.88) / 0.15, the same height rule as for
        // the leg tops below.
        const float w = std::min(1.0f, std::fabs(p.x) / 0.055f) * 0.3666667f;
        hip[static_cast<std::size_t>(k)] = mesh.addVertex(0, thighOf(p.x), p, w, 0.0f);
    }
    // The legs garment, or the underpants, always covers the hips.
    mesh.stitchRings(build.torso[0], hip, legsColor, kindValue(MaterialKind::Fabric), true, true);

    Ring tops[2];
    for (int leg = 0; leg < 2; ++leg) {
        const float side = leg == 0 ? -1.0f : 1.0f;
        Ring& top = tops[leg];
        top.resize(16);
        for (int k = 0; k < 16; ++k) {
            const float theta = ringAngle(k);
            const float c = std::cos(theta);
            // The inner half rises toward the crotch.
            const Vector3 p{side * 0.095f + c * 0.084f, 0.79f + 0.048f * std::max(0.0f, -side * c),
                            std::sin(theta) * 0.094f};
            // The innermost vertex sits at x 0.011 and y 0.838, so it gets about 0.65 for height
            // times 0.2 for closeness to the midline, or 0.13 of the thigh.
            const float w = clamp01((0.935f - p.y) / 0.15f) * std::min(1.0f, std::fabs(p.x) / 0.055f);
            top[static_cast<std::size_t>(k)] = mesh.addVertex(0, thighOf(p.x), p, w, 0.0f);
        }
        // The outer half of each leg top hangs from the matching half of the hip ring: 4 to 12 on
        // the left, 12 through 0 to 4 on the right. These are open strips, so the last argument is
        // false.
        const int s = leg == 0 ? 4 : 12;
        const std::initializer_list<int> outer = {s, s + 1, s + 2, s + 3, s + 4, s + 5, s + 6, s + 7, s + 8};
        mesh.stitchRings(pick(hip, outer), pick(top, outer), legsColor, kindValue(MaterialKind::Fabric), true, false);

        Ring previous = top;
        Ring last;
        for (const RingRow& row : legRings) {
            if (legsOnly && row.y < outfit.legsLowerEdge()) {
                break;
            }
            const bool covered = row.y >= outfit.legsLowerEdge();
            float rx = row.rx + (covered ? outfit.legsThickness() : 0.0f);
            float rz = row.rz + (covered ? outfit.legsThickness() : 0.0f);
            uint32_t color = covered ? legsColor : skinColor;
            int32_t kind = covered ? kindValue(MaterialKind::Fabric) : kindValue(MaterialKind::Skin);
            // Boots override whatever the trousers set from 0.18 down. The shaft is at least 0.056
            // wide in rx, which hides the narrow ankle, the foot rings gain 0.012 in length, and
            // the two rings below 0.03 become the sole.
            if (outfit.boots() && row.y <= 0.18f) {
                rx = std::max(0.056f, rx);
                if (row.y < 0.1f) {
                    rz += 0.012f;
                }
                const bool sole = row.y < 0.03f;
                color = sole ? bootSoleColor : bootUpperColor;
                kind = sole ? kindValue(MaterialKind::Rubber) : kindValue(MaterialKind::Fabric);
            }
            const Ring ring = addRing(mesh, side * 0.095f, row.y, row.zc, rx, rz,
                                      [side](float, float y) { return legBinding(side, y); });
            mesh.stitchRings(previous, ring, color, kind, true, true);
            previous = ring;
            last = ring;
        }
        if (!legsOnly && !last.empty()) {
            Vector3 mean{0.0f, 0.0f, 0.0f};
            for (const int32_t index : last) {
                mean = detail::add(mean, mesh.vertices[static_cast<std::size_t>(index)].position);
            }
            mean = detail::scale(mean, 1.0f / 16.0f);
            // Taken by value because addVertex may move the vertex storage. Any vertex of the ring
            // would do, as legBinding depends on height alone and the whole ring shares one
            // binding.
            const IndexedSkinMesh::Vertex first = mesh.vertices[static_cast<std::size_t>(last[0])];
            const int32_t cap = mesh.addVertex(first.jointA, first.jointB, mean, first.weight, first.blend);
            const uint32_t color = outfit.boots() ? bootSoleColor : skinColor;
            const int32_t kind = outfit.boots() ? kindValue(MaterialKind::Rubber) : kindValue(MaterialKind::Skin);
            for (std::size_t l = 0; l < 16; ++l) {
                mesh.addTriangle(cap, last[l], last[(l + 1) % 16], color, kind);
            }
        }
    }

    // Joins the inner halves of the two leg tops to form the crotch. Both lists run from front to
    // back, the right one counting down because its inner side faces -x.
    mesh.stitchRings(pick(tops[0], {12, 13, 14, 15, 0, 1, 2, 3, 4}), pick(tops[1], {12, 11, 10, 9, 8, 7, 6, 5, 4}),
                     legsColor, kindValue(MaterialKind::Fabric), false, false);
    // These two triangles close the gaps left at the front, vertex 12, and the back, vertex 4,
    // between the hip ring and the two leg tops.
    mesh.addTriangle(hip[12], tops[0][12], tops[1][12], legsColor, kindValue(MaterialKind::Fabric));
    mesh.addTriangle(hip[4], tops[1][4], tops[0][4], legsColor, kindValue(MaterialKind::Fabric));
}

}  // namespace

void buildAvatarBodyMesh(SkinnedMeshBuilder& body, SkinnedMeshBuilder& head,
                         const std::array<int32_t, clothingSlotCount>& clothing, bool torsoGarmentOnly,
                         bool legsGarmentOnly)
{
    // Slot 0 is not read here, and the array needs at least five slots.
    Outfit outfit;
    outfit.torso = clothing[1];
    outfit.legs = clothing[2];
    outfit.feet = clothing[3];
    outfit.hands = clothing[4];

    IndexedSkinMesh mesh;
    BodyBuild build{mesh, outfit, {}};
    // Must run before the other builders, which index its rings without checking that they exist.
    buildTorso(build, !legsGarmentOnly);
    if (!legsGarmentOnly) {
        buildNeck(build, head);
    }
    for (const float side : {-1.0f, 1.0f}) {
        buildArm(build, side, torsoGarmentOnly, !torsoGarmentOnly);
    }
    if (!torsoGarmentOnly) {
        buildHipsAndLegs(build, legsGarmentOnly);
    }
    mesh.emitTo(body);
}

}  // namespace korvale
