/*
 * Builds a four-legged animal as a skinned mesh: a closed shell of shared vertices, then loose
 * pieces for claws, nose, eyes and ears. Work passes from step to step as rings of vertex indices
 * into one RigBuilder, and the neck, tail and legs each start from rings the torso left behind, so
 * the torso has to come first. Vertices carry two bones and a weight, and their colour is worked
 * out from where they lie. The finished shape moves into a CreatureRig, is expanded to flat-shaded
 * triangles and uploaded, and its rest positions become the first posed positions.
 */
#include "render/models/coyote_rig.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include "render/mesh/mesh_math.h"

// The shell is lofted from rings: torso, neck and head, tail, and four legs grown
// out of openings left in the torso. It is built with whatever winding the rings
// give, then made consistent by a breadth-first walk over shared edges and turned
// outward by the sign of its volume, before the separate detail pieces are added.

namespace korvale {

namespace {

using detail::twoPi;

constexpr uint32_t coatColor = 0;  // alpha 0: the coat of the vertex's position

// y, z, half width, half height (x = 0).
struct RigRing {
    float y, z, halfWidth, halfHeight;
};

// Runs from the tail end, z 0.445, to the neck end, z -0.515, so the animal faces -z. Other code
// counts on the indices: the hind legs open between rings 1 and 3, the front legs between 5 and 7,
// the tail starts at ring 0 and the neck at ring 10.
const RigRing torsoRings[11] = {
    {0.6f, 0.445f, 0.071f, 0.1f},     {0.61f, 0.395f, 0.128f, 0.168f},  {0.62f, 0.29f, 0.165f, 0.191f},
    {0.635f, 0.16f, 0.143f, 0.159f},  {0.63f, 0.015f, 0.13f, 0.145f},   {0.62f, -0.145f, 0.16f, 0.188f},
    {0.63f, -0.26f, 0.171f, 0.215f},  {0.66f, -0.365f, 0.153f, 0.206f}, {0.718f, -0.43f, 0.143f, 0.173f},
    {0.764f, -0.48f, 0.133f, 0.155f}, {0.788f, -0.515f, 0.126f, 0.146f},
};
// The head bone's share for each torso ring. It rises over the last three rings and goes on to
// 0.82 at the neck ring, after which the head rings follow bone 1 alone, so a turning head bends
// the neck gradually.
const float torsoHeadWeights[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0.12f, 0.35f, 0.6f};
const RigRing neckRing{0.805f, -0.555f, 0.123f, 0.14f};
const RigRing headRings[5] = {
    {0.814f, -0.61f, 0.116f, 0.126f}, {0.797f, -0.671f, 0.097f, 0.09f}, {0.773f, -0.727f, 0.062f, 0.051f},
    {0.763f, -0.781f, 0.041f, 0.033f}, {0.764f, -0.821f, 0.03f, 0.026f},
};
// The first ring is shared between torso and tail; the rest follow the tail bone alone.
const RigRing tailRings[5] = {
    {0.575f, 0.51f, 0.085f, 0.096f}, {0.51f, 0.625f, 0.104f, 0.112f}, {0.425f, 0.74f, 0.097f, 0.111f},
    {0.348f, 0.84f, 0.067f, 0.08f},  {0.31f, 0.92f, 0.012f, 0.021f},
};

// One leg section: bones relative to the upper bone u (0 = torso stays 0), the
// weight, and front / hind offsets from the hip and radii.
struct LegSection {
    int bone0Offset;  // -1: the torso; otherwise u + offset
    int bone1Offset;
    float weight;
    float front[4];  // dy, dz, half width, half depth
    float hind[4];
};
const LegSection legSections[9] = {
    {-1, 0, 0.72f, {-0.1f, 0.01f, 0.065f, 0.078f}, {-0.1f, -0.025f, 0.083f, 0.102f}},
    {0, 1, 0.05f, {-0.19f, 0.019f, 0.043f, 0.048f}, {-0.19f, -0.071f, 0.06f, 0.074f}},
    {0, 1, 0.5f, {-0.265f, 0.024f, 0.033f, 0.037f}, {-0.245f, -0.092f, 0.039f, 0.043f}},
    {0, 1, 0.92f, {-0.33f, 0.024f, 0.032f, 0.036f}, {-0.31f, -0.037f, 0.039f, 0.049f}},
    {1, 1, 0, {-0.46f, 0.013f, 0.026f, 0.029f}, {-0.405f, 0.052f, 0.03f, 0.038f}},
    {1, 1, 0, {-0.53f, -0.012f, 0.027f, 0.035f}, {-0.505f, 0.025f, 0.026f, 0.029f}},
    {1, 1, 0, {-0.555f, -0.04f, 0.043f, 0.058f}, {-0.555f, 0.001f, 0.043f, 0.058f}},
    {1, 1, 0, {-0.574f, -0.052f, 0.044f, 0.07f}, {-0.574f, -0.012f, 0.044f, 0.07f}},
    {1, 1, 0, {-0.588f, -0.05f, 0.022f, 0.042f}, {-0.588f, -0.014f, 0.022f, 0.042f}},
};

// Whole-number colour channels, each step truncated before the next uses it.
struct Rgb {
    int r, g, b;
};

// Moves c towards t by the fraction f, from 0 for c to 1 for t. The casts cut towards zero: 227
// towards 246 at 0.5 is 236.5 and becomes 236. The order of successive calls therefore affects the
// result.
Rgb towards(Rgb c, Rgb t, float f)
{
    return {static_cast<int>(static_cast<float>(c.r) + static_cast<float>(t.r - c.r) * f),
            static_cast<int>(static_cast<float>(c.g) + static_cast<float>(t.g - c.g) * f),
            static_cast<int>(static_cast<float>(c.b) + static_cast<float>(t.b - c.b) * f)};
}

float clampTo(float value, float low, float high) { return std::clamp(value, low, high); }

// Legs 0 and 1 are the front pair, 2 and 3 the hind pair; even legs are on the +x side and odd
// ones on the -x side. legKnee, addLeg and addClaws number them the same way.
Vector3 legHip(int leg)
{
    const float side = leg % 2 == 0 ? 1.0f : -1.0f;
    return leg < 2 ? Vector3{side * 0.108f, 0.61f, -0.265f} : Vector3{side * 0.108f, 0.6f, 0.29f};
}

Vector3 legKnee(int leg)
{
    const float side = leg % 2 == 0 ? 1.0f : -1.0f;
    return leg < 2 ? Vector3{side * 0.108f, 0.345f, -0.241f} : Vector3{side * 0.108f, 0.355f, 0.198f};
}

// Stores each joint twice: bonePivots in model space and partPivots relative to the parent joint.
// An ear at y 0.89 on a head pivot at 0.79 gives 0.1. Where the parent is the torso, whose pivot
// is the origin, the two are equal. Change both tables together.
void setPivots(CreatureRig& rig)
{
    rig.bonePivots[0] = {0, 0, 0};
    rig.bonePivots[1] = {0, 0.79f, -0.49f};
    rig.bonePivots[2] = {-0.077f, 0.89f, -0.595f};
    rig.bonePivots[3] = {0.077f, 0.89f, -0.595f};
    rig.bonePivots[4] = {0, 0.6f, 0.43f};
    rig.partPivots[1] = {0, 0.79f, -0.49f};
    rig.partPivots[2] = {-0.077f, 0.1f, -0.105f};
    rig.partPivots[3] = {0.077f, 0.1f, -0.105f};
    rig.partPivots[4] = {0, 0.6f, 0.43f};
    for (int leg = 0; leg < 4; ++leg) {
        // Each leg takes two bones in a row, upper then lower, after the torso, head, ears and
        // tail: leg 0 has 5 and 6, leg 3 has 11 and 12.
        const auto upper = static_cast<std::size_t>(5 + 2 * leg);
        rig.bonePivots[upper] = legHip(leg);
        rig.bonePivots[upper + 1] = legKnee(leg);
        rig.partPivots[upper] = legHip(leg);
        rig.partPivots[upper + 1] = leg < 2 ? Vector3{0, -0.265f, 0.024f} : Vector3{0, -0.245f, -0.092f};
    }
}

// A vertex at the mean of the ring and the fan of faces closing it.
void addCap(RigBuilder& builder, const std::vector<int32_t>& ring, int32_t bone)
{
    // The ring must not be empty, as its size is the divisor below. The fan follows the ring's own
    // direction and may face either way until orientShell runs.
    Vector3 sum{0, 0, 0};
    for (const int32_t index : ring) {
        sum = detail::add(sum, builder.vertices[static_cast<std::size_t>(index)].position);
    }
    const float n = static_cast<float>(ring.size());
    const int32_t cap = builder.addVertex(bone, bone, coatColor, {sum.x / n, sum.y / n, sum.z / n}, 0);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        builder.addIndexedFace(cap, ring[i], ring[(i + 1) % ring.size()], kindValue(MaterialKind::Fur));
    }
}

std::vector<int32_t> uprightRing(RigBuilder& builder, const RigRing& ring, int32_t bone0, int32_t bone1,
                                 float weight)
{
    // Sixteen points starting at angle 0, so index 0 is on the +x side, 4 at the top, 8 on the -x
    // side and 12 at the bottom. The leg openings are chosen by these indices.
    return builder.addRing(16, false, bone0, bone1, weight, 0, 0, ring.y, ring.z, ring.halfWidth, ring.halfHeight);
}

// Torso quads alternate their diagonal on ring and segment together; the four leg
// openings are left out, each around a middle vertex no face uses.
void addTorso(RigBuilder& builder, std::vector<std::vector<int32_t>>& rings)
{
    for (int k = 0; k < 11; ++k) {
        rings.push_back(uprightRing(builder, torsoRings[k], 0, 1, torsoHeadWeights[k]));
    }
    for (int k = 0; k < 10; ++k) {
        const std::vector<int32_t>& a = rings[static_cast<std::size_t>(k)];
        const std::vector<int32_t>& b = rings[static_cast<std::size_t>(k + 1)];
        // Ring pairs 1 and 2 border the hind openings, 5 and 6 the front ones. Each opening is two
        // pairs long and two segments wide: segments 15 and 0 meet at index 0 on the +x side, 7
        // and 8 meet at index 8 on the other. That leaves out 16 of the 160 quads.
        const bool openingPair = k == 1 || k == 2 || k == 5 || k == 6;
        for (int i = 0; i < 16; ++i) {
            if (openingPair && (i == 0 || i == 7 || i == 8 || i == 15)) {
                continue;
            }
            const auto si = static_cast<std::size_t>(i);
            const auto sj = static_cast<std::size_t>((i + 1) % 16);
            if ((i + k) % 2 == 0) {
                builder.addIndexedFace(a[si], b[si], b[sj], kindValue(MaterialKind::Fur));
                builder.addIndexedFace(a[si], b[sj], a[sj], kindValue(MaterialKind::Fur));
            } else {
                builder.addIndexedFace(a[si], b[si], a[sj], kindValue(MaterialKind::Fur));
                builder.addIndexedFace(a[sj], b[si], b[sj], kindValue(MaterialKind::Fur));
            }
        }
    }
}

// Continues the tube forward from the last torso ring, reusing its vertices so that the skin has
// no seam. Each ring is bridged to the one before it, which needs all of them to have the same 16
// points in the same order.
void addNeckAndHead(RigBuilder& builder, const std::vector<int32_t>& lastTorsoRing)
{
    std::vector<int32_t> previous = lastTorsoRing;
    std::vector<int32_t> ring = uprightRing(builder, neckRing, 0, 1, 0.82f);
    builder.bridgeRings(previous, ring);
    previous = ring;
    for (const RigRing& row : headRings) {
        ring = uprightRing(builder, row, 1, 1, 0);
        builder.bridgeRings(previous, ring);
        previous = ring;
    }
    addCap(builder, previous, 1);
}

void addTail(RigBuilder& builder, const std::vector<int32_t>& firstTorsoRing)
{
    // The tail grows the opposite way from the neck, so its rings are walked backwards. The torso
    // ring and every tail ring are reversed alike; reversing only one would join point i to point
    // 15 - i and twist the tube.
    std::vector<int32_t> previous(firstTorsoRing.rbegin(), firstTorsoRing.rend());
    for (int k = 0; k < 5; ++k) {
        std::vector<int32_t> ring = k == 0 ? uprightRing(builder, tailRings[k], 0, 4, 0.7f)
                                           : uprightRing(builder, tailRings[k], 4, 4, 0);
        std::reverse(ring.begin(), ring.end());
        builder.bridgeRings(previous, ring);
        previous = ring;
    }
    addCap(builder, previous, 4);
}

void addLeg(RigBuilder& builder, const std::vector<std::vector<int32_t>>& torso, int leg)
{
    const bool front = leg < 2;
    LegChain chain;
    chain.hip = legHip(leg);
    chain.side = leg % 2 == 0 ? 1.0f : -1.0f;
    chain.upperBone = 5 + 2 * leg;
    // The first of the three torso rings round the opening. It is the rearmost, since z falls as
    // the index rises.
    const std::size_t first = front ? 5 : 1;
    const std::vector<int32_t>& r1 = torso[first];
    const std::vector<int32_t>& r2 = torso[first + 1];
    const std::vector<int32_t>& r3 = torso[first + 2];
    if (chain.side > 0) {
        // Eight border vertices of the opening, leaving out the unused middle one, r2[0] or r2[8].
        // They start at the rear and are ordered to match the leg rings of addLimbRing: the
        // opening's upper edge meets the outside of the leg and its lower edge the inside. The two
        // sides differ because the leg rings are mirrored.
        chain.ring = {r1[15], r1[0], r1[1], r2[1], r3[1], r3[0], r3[15], r2[15]};
    } else {
        chain.ring = {r1[7], r2[7], r3[7], r3[8], r3[9], r2[9], r1[9], r1[8]};
    }
    for (const LegSection& section : legSections) {
        const float* v = front ? section.front : section.hind;
        // An offset of -1 means the torso, bone 0, and is not added to the upper bone; adding it
        // would pick the bone before this leg.
        const int32_t bone0 = section.bone0Offset < 0 ? 0 : chain.upperBone + section.bone0Offset;
        const int32_t bone1 = chain.upperBone + section.bone1Offset;
        builder.addLimbRing(chain, bone0, bone1, 0, v[0], v[1], v[2], v[3], section.weight);
    }
    // Closes the sole at the last section, bound wholly to the lower bone.
    addCap(builder, chain.ring, chain.upperBone + 1);
}

// Makes every pair of faces sharing an edge run it in opposite directions, then
// turns the whole shell outward when its signed volume is negative.
void orientShell(std::vector<RigFace>& faces, const std::vector<RigVertex>& vertices)
{
    struct Use {
        std::size_t face;
        bool forward;
    };
    auto corners = [](const RigFace& f) { return std::array<int32_t, 3>{f.i0, f.i1, f.i2}; };
    // The sorted pair makes both faces of an edge share one key, while `forward` remembers which
    // way each runs it. In the closed shell each edge belongs to two faces.
    std::map<std::pair<int32_t, int32_t>, std::vector<Use>> edges;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto c = corners(faces[f]);
        for (int e = 0; e < 3; ++e) {
            const int32_t a = c[static_cast<std::size_t>(e)];
            const int32_t b = c[static_cast<std::size_t>((e + 1) % 3)];
            edges[{std::min(a, b), std::max(a, b)}].push_back({f, a < b});
        }
    }
    // -1 is not reached yet, 0 keeps the winding and 1 flips it. Face 0 is the reference, so the
    // walk covers the shell only because all its parts are joined through shared vertices.
    std::vector<int> label(faces.size(), -1);
    std::deque<std::size_t> queue;
    if (!faces.empty()) {
        label[0] = 0;
        queue.push_back(0);
    }
    while (!queue.empty()) {
        const std::size_t f = queue.front();
        queue.pop_front();
        const auto c = corners(faces[f]);
        for (int e = 0; e < 3; ++e) {
            const int32_t a = c[static_cast<std::size_t>(e)];
            const int32_t b = c[static_cast<std::size_t>((e + 1) % 3)];
            const bool forward = a < b;
            for (const Use& use : edges[{std::min(a, b), std::max(a, b)}]) {
                if (label[use.face] < 0) {
                    // Neighbours agree when they run the shared edge in opposite directions, so
                    // the same direction means the other label. If face f is kept and both run the
                    // edge forward, the neighbour gets 0 ^ 1 = 1 and is flipped. Faces already
                    // labelled, f itself among them, are passed over.
                    label[use.face] = label[f] ^ (use.forward == forward ? 1 : 0);
                    queue.push_back(use.face);
                }
            }
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (label[f] != 0) {
            std::swap(faces[f].i1, faces[f].i2);
        }
    }
    // Sums a · (b × c), six times the signed volume. Only the sign is used, and it means something
    // only for a closed surface with even winding, so this has to follow the flips above.
    double volume = 0;
    for (const RigFace& face : faces) {
        const Vector3 a = vertices[static_cast<std::size_t>(face.i0)].position;
        const Vector3 b = vertices[static_cast<std::size_t>(face.i1)].position;
        const Vector3 c = vertices[static_cast<std::size_t>(face.i2)].position;
        const double bc[3] = {double(b.y) * c.z - double(b.z) * c.y, double(b.z) * c.x - double(b.x) * c.z,
                              double(b.x) * c.y - double(b.y) * c.x};
        volume += double(a.x) * bc[0] + double(a.y) * bc[1] + double(a.z) * bc[2];
    }
    if (volume < 0) {
        for (RigFace& face : faces) {
            std::swap(face.i1, face.i2);
        }
    }
}

// Three tapering tubes per paw, pointing forward along -z, bound to the lower leg bone so that
// they move with the paw.
void addClaws(RigBuilder& builder, int leg)
{
    const Vector3 hip = legHip(leg);
    // Puts the claws at the front of the paw. The widest front paw ring ends at 0.052 + 0.07 =
    // 0.122 ahead of the hip and the tips reach 0.105 + 0.019 = 0.124; hind paws use the smaller
    // offset for the same reason.
    const float c = leg < 2 ? -0.105f : -0.067f;
    MeshBuilder claws;
    for (const float d : {-0.021f, 0.0f, 0.021f}) {
        claws.addTube(packColor(72, 59, 40), kindValue(MaterialKind::Gloss), 6, true, true,
                      {hip.x + d, hip.y - 0.58f, hip.z + c}, {hip.x + d, hip.y - 0.582f, hip.z + c - 0.019f}, 0.0037f,
                      0.0008f);
    }
    builder.addMeshTriangles(claws, 5 + 2 * leg + 1);
}

void addFace(RigBuilder& builder)
{
    MeshBuilder face;
    face.addEllipsoid(packColor(39, 34, 28), kindValue(MaterialKind::Gloss), 12, 8, {0, 0.764f, -0.831f},
                      {0.034f, 0.024f, 0.022f});
    // Each eye is three nested ellipsoids, each reaching slightly further out than the last: x
    // 0.098, 0.099 and 0.1002. The layers show through these steps of about 1 mm, so the sizes and
    // offsets must change together.
    for (const float side : {-1.0f, 1.0f}) {
        face.addEllipsoid(packColor(62, 48, 32), kindValue(MaterialKind::Gloss), 10, 6,
                          {side * 0.086f, 0.827f, -0.676f}, {0.012f, 0.011f, 0.016f});
        face.addEllipsoid(packColor(187, 133, 48), kindValue(MaterialKind::Gloss), 10, 6,
                          {side * 0.095f, 0.827f, -0.68f}, {0.004f, 0.007f, 0.01f});
        face.addEllipsoid(packColor(21, 20, 17), kindValue(MaterialKind::Gloss), 8, 6,
                          {side * 0.0984f, 0.827f, -0.683f}, {0.0018f, 0.0048f, 0.0052f});
    }
    builder.addMeshTriangles(face, 1);
}

// Builds an ear as a closed double skin from an outline relative to its pivot. These faces never
// go through orientShell, so the corner order written here is final.
void addEar(RigBuilder& builder, const Vector3& pivot, float side, int32_t bone)
{
    // Only the tip takes the sign of `side`. The rest of the outline is the same for both ears, so
    // both go round in the same direction and need no separate winding.
    const Vector3 outline[8] = {{-0.059f, -0.012f, 0},       {-0.075f, 0.049f, 0.006f}, {-0.051f, 0.12f, 0.017f},
                                {side * 0.064f, 0.176f, 0.035f}, {0.066f, 0.126f, 0.023f},  {0.08f, 0.055f, 0.01f},
                                {0.059f, -0.006f, 0},        {0, -0.027f, -0.004f}};
    auto outer = [&](int k) { return detail::add(pivot, outline[k]); };
    auto inner = [&](int k) {
        const Vector3 p = outline[k];
        // Shrinks the outline to 0.7 about the pivot and shifts it up and back, which forms the
        // inner edge of the rim.
        return detail::add(pivot, {0.7f * p.x, 0.7f * p.y + 0.014f, 0.7f * p.z + 0.006f});
    };
    const Vector3 frontApex = detail::add(pivot, {0, 0.069f, 0.016f});
    const Vector3 backApex = detail::add(pivot, {0, 0.071f, 0.052f});
    MeshBuilder ear;
    // Four triangles per step: two for the rim between the outer and inner outlines, one for the
    // front reaching to its apex, and one for the back. The back names its outer corners in
    // reverse so that it faces the other way.
    for (int k = 0; k < 8; ++k) {
        const int n = (k + 1) % 8;
        ear.addTriangle(packColor(235, 212, 174), kindValue(MaterialKind::Fur), outer(k), outer(n), inner(n));
        ear.addTriangle(packColor(224, 191, 143), kindValue(MaterialKind::Fur), outer(k), inner(n), inner(k));
        ear.addTriangle(k % 2 == 1 ? packColor(130, 103, 79) : packColor(161, 130, 97), kindValue(MaterialKind::Fur),
                        inner(k), inner(n), frontApex);
        ear.addTriangle(packColor(176, 141, 98), kindValue(MaterialKind::Fur), outer(n), outer(k), backApex);
    }
    builder.addMeshTriangles(ear, bone);
}

}  // namespace

// Gives the coat colour at a rest-pose position by mixing fixed colours with factors clamped to
// 0..1, so the channels stay within a byte. At (0, 0.8, 0) only the back's grey applies, at 0.9:
// 227, 176, 111 becomes 137, 131, 116.
Color coyoteCoatColour(Vector3 position)
{
    const float x = position.x;
    const float y = position.y;
    const float z = position.z;
    // g is the head's share, from 0 at z -0.46 to 1 about 0.17 further forward. m is the pale area
    // at the front, which needs a point both ahead of z -0.25 and below y 0.83.
    const float g = clampTo((-0.46f - z) * 6.0f, 0, 1);
    const float m = clampTo((-0.25f - z) * 4.0f, 0, 1) * clampTo((0.83f - y) * 7.0f, 0, 0.95f);
    // The pale colour takes the stronger of two areas: a band that fades in above y 0.32 and is
    // gone by 0.56, and the front area m.
    const float b =
        clampTo(std::max(clampTo((y - 0.32f) * 12.0f, 0, 1) * clampTo((0.56f - y) * 8.0f, 0, 0.8f), m), 0, 1);
    const float c = clampTo((std::fabs(x) - 0.07f) * 3.0f, 0, 0.35f);
    const float w0 = clampTo((y - 0.86f) * 7.0f, 0, 0.6f);
    // The grey of the back starts above y 0.7 and fades out as g rises, leaving the head to its
    // own colours.
    const float w1 = (1.0f - g) * clampTo((y - 0.7f) * 10.0f, 0, 0.9f);
    const float o = clampTo((1.0f - m) * g, 0, 1);

    Rgb body{static_cast<int>(227.0f - 25.0f * c), static_cast<int>(176.0f - 33.0f * c),
             static_cast<int>(111.0f - 27.0f * c)};
    body = towards(body, {246, 231, 199}, b);
    body = towards(body, {128, 127, 117}, w1);
    const Rgb head{static_cast<int>(227.0f - 99.0f * w0), static_cast<int>(176.0f - 49.0f * w0),
                   static_cast<int>(111.0f + 6.0f * w0)};
    Rgb coat = towards(body, head, o);
    // The tail darkens from z 0.67 and is fully dark at 0.89, shortly before its last ring at
    // 0.92.
    if (z > 0.48f) {
        coat = towards(coat, {64, 61, 54}, clampTo((z - 0.67f) / 0.22f, 0, 1));
    }
    return {static_cast<unsigned char>(coat.r), static_cast<unsigned char>(coat.g), static_cast<unsigned char>(coat.b),
            255};
}

// Appends a vertex and returns its index. Nothing is merged, so vertices are shared only where
// callers reuse an index.
int32_t RigBuilder::addVertex(int32_t bone0, int32_t bone1, uint32_t color, Vector3 position, float weight)
{
    RigVertex vertex;
    vertex.position = position;
    vertex.bone0 = bone0;
    vertex.bone1 = bone1;
    vertex.weight = weight;
    // A colour with a non-zero top byte is unpacked with red in the lowest byte; a zero top byte
    // asks for the coat.
    if ((color >> 24) != 0) {
        vertex.color = {static_cast<unsigned char>(color & 0xffu), static_cast<unsigned char>((color >> 8) & 0xffu),
                        static_cast<unsigned char>((color >> 16) & 0xffu),
                        static_cast<unsigned char>((color >> 24) & 0xffu)};
    } else {
        const Color coat = coyoteCoatColour(position);
        // Varies brightness between 0.95 and 1 by position alone, so each build gives the same
        // pattern and no channel can pass its byte.
        const float shade = 0.975f + 0.025f * std::sin(97.0f * position.z + 113.0f * position.x + 71.0f * position.y);
        vertex.color = {static_cast<unsigned char>(static_cast<float>(coat.r) * shade),
                        static_cast<unsigned char>(static_cast<float>(coat.g) * shade),
                        static_cast<unsigned char>(static_cast<float>(coat.b) * shade), 255};
    }
    vertices.push_back(vertex);
    return static_cast<int32_t>(vertices.size() - 1);
}

void RigBuilder::addIndexedFace(int32_t i0, int32_t i1, int32_t i2, int32_t kind)
{
    faces.push_back({i0, i1, i2, kind});
}

std::vector<int32_t> RigBuilder::addRing(int count, bool horizontal, int32_t bone0, int32_t bone1, float weight,
                                         float startAngle, float cx, float cy, float cz, float halfWidth,
                                         float secondRadius)
{
    std::vector<int32_t> ring;
    ring.reserve(static_cast<std::size_t>(count));
    // Ripples the rings between these limits by up to 12 mm along z, which reaches torso rings 1
    // to 8. The tail end, neck and head rings stay flat.
    const bool wavy = !horizontal && cz > -0.45f && cz < 0.43f;
    // Matches just the neck ring at z -0.555 and the first head ring at -0.61. Their sides and
    // lower half, where sin(m) is below 0.25, are widened by up to 8 percent.
    const bool cheek = !horizontal && cz > -0.64f && cz < -0.53f;
    for (int i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        const float m = twoPi * fi / static_cast<float>(count) + startAngle;
        // Makes the outline uneven by up to 3.5 percent of the radius, from the point index and
        // the ring's place, not from a random source.
        const float t = 1.0f + 0.035f * std::sin(7.0f * fi + 29.0f * cz + 17.0f * cy);
        Vector3 p;
        if (horizontal) {
            // A horizontal ring lies in x and z at height cy, and its second radius is the depth.
            // The minus sign makes it start towards +z for negative angles, which the order of the
            // leg openings relies on.
            p = {cx + std::cos(m) * halfWidth * t, cy, cz - std::sin(m) * secondRadius * t};
        } else {
            p = {cx + std::cos(m) * halfWidth * t, cy + std::sin(m) * secondRadius * t, cz};
            if (wavy) {
                p.z += 0.012f * std::sin(1.7f * fi + 13.0f * cz);
            }
            if (cheek && std::sin(m) < 0.25f) {
                p.x *= 1.04f + 0.04f * std::sin(5.0f * fi);
            }
        }
        ring.push_back(addVertex(bone0, bone1, coatColor, p, weight));
    }
    return ring;
}

void RigBuilder::bridgeRings(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    // The count comes from a, so b must hold at least as many points, matched by index. The
    // diagonal alternates from quad to quad, and an even count keeps that going across the seam.
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        if (i % 2 == 0) {
            addIndexedFace(a[i], b[i], b[j], kindValue(MaterialKind::Fur));
            addIndexedFace(a[i], b[j], a[j], kindValue(MaterialKind::Fur));
        } else {
            addIndexedFace(a[i], b[i], a[j], kindValue(MaterialKind::Fur));
            addIndexedFace(a[j], b[i], b[j], kindValue(MaterialKind::Fur));
        }
    }
}

void RigBuilder::addLimbRing(LegChain& chain, int32_t bone0, int32_t bone1, float offsetX, float offsetY,
                             float offsetZ, float halfWidth, float halfDepth, float weight)
{
    // Starts at -135 degrees, so point 0 is the corner at -x and +z: the inner rear corner of a
    // leg on the +x side.
    std::vector<int32_t> ring = addRing(8, true, bone0, bone1, weight, -2.3561945f, chain.hip.x + offsetX,
                                        chain.hip.y + offsetY, chain.hip.z + offsetZ, halfWidth, halfDepth);
    // On the -x side the same point 0 is the outer rear corner. Reversing the others keeps it in
    // place and turns the direction round, which matches the order addLeg uses for that side.
    if (chain.side < 0) {
        std::reverse(ring.begin() + 1, ring.end());
    }
    if (chain.firstRing) {
        // Two extra rings ease the skin from the opening into the first leg section, pushed
        // outward and up by the bulge: at 0.3, about 32 mm and 15 mm.
        for (const float t : {0.3f, 0.65f}) {
            const float bulge = std::sin(t * detail::pi);
            std::vector<int32_t> blend;
            blend.reserve(ring.size());
            for (std::size_t k = 0; k < ring.size(); ++k) {
                // chain.ring is replaced after each pass, so the second step is measured from the
                // first blend ring: before the bulge it lies 0.3 + 0.7 * 0.65 = 0.755 of the way
                // to the leg ring.
                const Vector3 from = vertices[static_cast<std::size_t>(chain.ring[k])].position;
                const Vector3 to = vertices[static_cast<std::size_t>(ring[k])].position;
                const Vector3 p = detail::add(detail::add(from, detail::scale(detail::sub(to, from), t)),
                                              {chain.side * 0.04f * bulge, 0.018f * bulge, 0});
                // The upper bone's share grows from 0.216 to 0.468 and meets the 0.72 of the first
                // leg section. Change that section's weight and this factor together.
                blend.push_back(addVertex(0, chain.upperBone, coatColor, p, 0.72f * t));
            }
            bridgeRings(chain.ring, blend);
            chain.ring = blend;
        }
        chain.firstRing = false;
    }
    bridgeRings(chain.ring, ring);
    chain.ring = ring;
}

void RigBuilder::addMeshTriangles(const MeshBuilder& list, int32_t bone)
{
    // Reads whole groups of three; a leftover of one or two vertices is ignored. Each triangle
    // gets its own three vertices, so these pieces share no edges with the shell, and its kind
    // comes from the first corner.
    for (std::size_t i = 0; i + 2 < list.vertices.size(); i += 3) {
        const MeshVertex& a = list.vertices[i];
        const MeshVertex& b = list.vertices[i + 1];
        const MeshVertex& c = list.vertices[i + 2];
        const Vector3 n = detail::cross(detail::sub(b.position, a.position), detail::sub(c.position, a.position));
        // Leaves out triangles with almost no area, which have no usable normal. The limit is on
        // the squared cross product, so its length has to reach 1e-8.
        if (detail::dot(n, n) < 1e-16f) {
            continue;
        }
        const int32_t ia = addVertex(bone, bone, a.color, a.position, 0);
        const int32_t ib = addVertex(bone, bone, b.color, b.position, 0);
        const int32_t ic = addVertex(bone, bone, c.color, c.position, 0);
        addIndexedFace(ia, ib, ic, static_cast<int32_t>(a.materialKind));
    }
}

// Fills the rig without uploading anything. Whatever rig held is replaced first, and setPivots
// must run before the ears, which read their pivots from the rig.
void buildCoyoteRigShape(CreatureRig& rig)
{
    rig = CreatureRig{};
    setPivots(rig);
    RigBuilder builder;
    std::vector<std::vector<int32_t>> torso;
    addTorso(builder, torso);
    addNeckAndHead(builder, torso[10]);
    addTail(builder, torso[0]);
    for (int leg = 0; leg < 4; ++leg) {
        addLeg(builder, torso, leg);
    }
    // Marks where the shell ends in the face list. orientShell swaps corners but never moves
    // faces, so the count stays right; it must see only the shell, as the loose pieces share no
    // edges with it and would disturb its volume.
    rig.shellFaceCount = builder.faces.size();
    orientShell(builder.faces, builder.vertices);
    for (int leg = 0; leg < 4; ++leg) {
        addClaws(builder, leg);
    }
    addFace(builder);
    addEar(builder, rig.bonePivots[2], -1, 2);
    addEar(builder, rig.bonePivots[3], 1, 3);
    rig.vertices = std::move(builder.vertices);
    rig.faces = std::move(builder.faces);
}

// Writes three separate vertices for each face, all with the face's own normal, so the surface is
// flat shaded. Output vertex 3 * f + k is corner k of face f, which ties the list back to the
// rig's shared vertices.
MeshBuilder expandRigFaces(const CreatureRig& rig)
{
    MeshBuilder list;
    list.reserveRoom(rig.faces.size() * 3);
    for (const RigFace& face : rig.faces) {
        const RigVertex* corners[3] = {&rig.vertices[static_cast<std::size_t>(face.i0)],
                                       &rig.vertices[static_cast<std::size_t>(face.i1)],
                                       &rig.vertices[static_cast<std::size_t>(face.i2)]};
        const Vector3 normal = detail::faceNormal(corners[0]->position, corners[1]->position, corners[2]->position);
        MeshVertex out[3];
        for (int k = 0; k < 3; ++k) {
            const RigVertex& v = *corners[k];
            const Vector3 p = v.position;
            // The two coordinates are slanted projections of the rest position: at (0.1, 0.6, 0.2)
            // they are 0.171 and 0.511. They need no seams, and faces that meet agree along their
            // edge.
            out[k] = detail::makeVertex(p, normal, 0.21f * p.x + 0.75f * p.z, 0.31f * p.x + 0.8f * p.y, face.kind,
                                        packColor(v.color.r, v.color.g, v.color.b, v.color.a));
        }
        list.appendTriangle(out[0], out[1], out[2]);
    }
    return list;
}

// Builds the shape and uploads it whole as part 0. The shape must be finished first, since both
// the model and the posed positions are read from it.
void buildCoyoteRig(CreatureRig& rig)
{
    buildCoyoteRigShape(rig);
    rig.parts[0].model = expandRigFaces(rig).toModel(true);
    // One entry per shared rig vertex, not per expanded one, starting in the rest pose so that the
    // array is valid before anything poses the rig.
    rig.posedPositions.resize(rig.vertices.size());
    for (std::size_t i = 0; i < rig.vertices.size(); ++i) {
        rig.posedPositions[i] = rig.vertices[i].position;
    }
}

}  // namespace korvale
