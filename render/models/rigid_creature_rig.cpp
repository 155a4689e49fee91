/*
 * Builds a jackrabbit or a coyote as thirteen separate part models with a pivot for each, so that
 * the animal can be moved by turning whole parts. buildCreatureRig walks the part numbers and for
 * each one gathers the triangles, varies the fur colour, stores the pivot and uploads the model.
 * After the five body parts come two numbers per leg, upper then lower. buildCreaturePartMesh and
 * partPivot both decode that numbering, so they must change together. Vertices are in the part's
 * own frame, with -z toward the nose.
 */
#include "render/models/rigid_creature_rig.h"

#include <algorithm>
#include <cmath>

#include "gfx/model.h"
#include "render/mesh/ring_tube.h"

namespace korvale {

namespace {

// These numbers also index the rig's parts and partPivots arrays, and legs are decoded by
// subtracting 5, so a new body part here would shift all leg arithmetic.
constexpr int torsoPart = 0;
constexpr int headPart = 1;
constexpr int leftEarPart = 2;
constexpr int rightEarPart = 3;
constexpr int tailPart = 4;

// The first number of a ring is its z and the second its height, running from rump to neck. The
// last ring, at z -0.29 and height 0.44, ends close to the head pivot (0, 0.43, -0.255); moving
// one without the other opens a gap at the neck.
const TubeRing jackrabbitTorsoRings[] = {
    {0.335f, 0.25f, 0.005f, 0.012f}, {0.28f, 0.25f, 0.105f, 0.14f},  {0.19f, 0.27f, 0.19f, 0.235f},
    {0.07f, 0.28f, 0.182f, 0.23f},   {-0.07f, 0.29f, 0.148f, 0.183f}, {-0.17f, 0.34f, 0.12f, 0.15f},
    {-0.25f, 0.4f, 0.098f, 0.13f},   {-0.29f, 0.44f, 0.06f, 0.065f},
};
const TubeRing coyoteTorsoRings[] = {
    {0.5f, 0.66f, 0.005f, 0.025f},     {0.43f, 0.65f, 0.115f, 0.155f},  {0.31f, 0.65f, 0.165f, 0.195f},
    {0.14f, 0.665f, 0.158f, 0.177f},   {-0.03f, 0.665f, 0.146f, 0.173f}, {-0.18f, 0.66f, 0.168f, 0.218f},
    {-0.31f, 0.675f, 0.174f, 0.229f},  {-0.43f, 0.748f, 0.139f, 0.195f}, {-0.52f, 0.84f, 0.104f, 0.147f},
    {-0.58f, 0.885f, 0.079f, 0.093f},
};
const TubeRing jackrabbitHeadRings[] = {
    {0.1f, 0.0f, 0.009f, 0.015f},      {0.06f, 0.006f, 0.084f, 0.095f}, {-0.015f, 0.0f, 0.106f, 0.116f},
    {-0.085f, -0.019f, 0.089f, 0.081f}, {-0.15f, -0.035f, 0.05f, 0.047f}, {-0.19f, -0.035f, 0.014f, 0.014f},
};
const TubeRing coyoteHeadRings[] = {
    {0.13f, 0.014f, 0.012f, 0.025f},    {0.09f, 0.017f, 0.084f, 0.109f},   {0.015f, 0.023f, 0.113f, 0.137f},
    {-0.07f, 0.012f, 0.104f, 0.115f},   {-0.125f, -0.033f, 0.073f, 0.074f}, {-0.215f, -0.048f, 0.057f, 0.058f},
    {-0.305f, -0.037f, 0.035f, 0.033f}, {-0.33f, -0.03f, 0.017f, 0.018f},
};
// Listed from the tip back to the root, whose ring is centred on the origin so that the tail turns
// about its own base.
const TubeRing coyoteTailRings[] = {
    {0.54f, -0.31f, 0.003f, 0.007f}, {0.46f, -0.26f, 0.043f, 0.055f}, {0.35f, -0.21f, 0.077f, 0.088f},
    {0.22f, -0.15f, 0.085f, 0.096f}, {0.1f, -0.068f, 0.069f, 0.078f}, {0.0f, 0.0f, 0.052f, 0.061f},
};

// Per-leg measurements of one rig, front or hind.
struct LegShape {
    Vector3 hip;         // torso frame, for the right side (x is mirrored on the left)
    // Serves twice: the upper-leg tube ends here, and partPivot returns it as the pivot of the
    // lower leg. The two segments therefore stay joined when it is changed.
    Vector3 knee;        // upper-leg frame
    float upperRadius;
    Vector3 foot;        // lower-leg frame
    // Base value for the whole lower leg: the shin tube and the paw's width and height are
    // multiples of it. The paw's length along z is set separately by pawZRadius.
    float lowerRadius;
    float pawZOffset;
    float pawZRadius;
};

// The offsets add up to the standing height. With no joint turned, this foot is at 0.255 - 0.125 -
// 0.104 = 0.026, and the paw, centred 0.002 lower with a half height of 0.012, reaches down to
// 0.012. The jackrabbit's hind paw also ends at 0.012, so a change to one leg length needs a
// matching change elsewhere.
const LegShape jackrabbitFront{{0.08f, 0.255f, -0.2f}, {0, -0.125f, 0.015f}, 0.027f, {0, -0.104f, -0.01f},
                               0.016f, -0.02f, 0.049f};
const LegShape jackrabbitHind{{0.125f, 0.28f, 0.16f}, {0, -0.15f, 0.11f}, 0.052f, {0, -0.095f, -0.13f},
                              0.028f, -0.045f, 0.088f};
const LegShape coyoteFront{{0.113f, 0.68f, -0.3f}, {0, -0.28f, 0.027f}, 0.043f, {0, -0.345f, -0.035f},
                           0.026f, -0.035f, 0.078f};
const LegShape coyoteHind{{0.113f, 0.64f, 0.32f}, {0, -0.245f, -0.125f}, 0.068f, {0, -0.335f, 0.12f},
                          0.039f, -0.035f, 0.078f};

uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return packColor(r, g, b); }

const uint32_t jackrabbitBase = rgb(148, 132, 103);
const uint32_t coyoteBase = rgb(155, 137, 108);
const uint32_t cream = rgb(206, 190, 157);

// Shifts 0, 8 and 16 select the colour channels; 24 would select alpha, which the loops here stop
// short of.
uint8_t channel(uint32_t color, int shift) { return static_cast<uint8_t>((color >> shift) & 0xffu); }

// Each channel moved toward the target's by t (0..1), truncated; alpha kept.
uint32_t towards(uint32_t color, uint32_t target, float t)
{
    uint32_t result = color & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float from = channel(color, shift);
        const float to = channel(target, shift);
        // A channel going from 132 to 75 at t = 0.5 gives 103.5 and is stored as 103. The value is
        // shifted into place without a mask, so t has to stay within 0..1, as both callers ensure
        // by clamping; a result outside 0..255 would spill into neighbouring channels.
        result |= static_cast<uint32_t>(static_cast<int>(from + (to - from) * t)) << shift;
    }
    return result;
}

// Legs 0 and 1 are the front pair, 2 and 3 the hind pair. Both legs of a pair share one shape, and
// legSide supplies the mirroring.
LegShape legShape(bool jackrabbit, int leg)
{
    const bool front = leg < 2;
    if (jackrabbit) {
        return front ? jackrabbitFront : jackrabbitHind;
    }
    return front ? coyoteFront : coyoteHind;
}

// Even legs are on the right (+x), so the order is right front, left front, right hind, left hind.
float legSide(int leg) { return leg % 2 == 0 ? 1.0f : -1.0f; }

void addTorso(MeshBuilder& mesh, bool jackrabbit)
{
    if (jackrabbit) {
        // The 8 here and the 10 below are the lengths of the ring tables and have to be updated by
        // hand when a ring is added or removed.
        mesh.addRingTube(jackrabbitTorsoRings, 8, jackrabbitBase, rgb(126, 115, 93), cream, 24);
    } else {
        mesh.addRingTube(coyoteTorsoRings, 10, coyoteBase, rgb(112, 105, 86), cream, 24);
    }
}

// Mirrors by multiplying each x by side. The three ellipsoids are nested: their centres step
// outward from 0.093 to 0.111 to 0.118 while they shrink, so each smaller one still breaks through
// the surface of the one before it.
void addJackrabbitHeadSide(MeshBuilder& mesh, float side)
{
    mesh.addEllipsoid(rgb(84, 75, 61), kindValue(MaterialKind::Fur), 12, 10, {side * 0.093f, 0.025f, -0.045f},
                      {0.026f, 0.032f, 0.024f});
    mesh.addEllipsoid(rgb(31, 29, 25), kindValue(MaterialKind::Gloss), 12, 10, {side * 0.111f, 0.027f, -0.053f},
                      {0.011f, 0.019f, 0.015f});
    mesh.addEllipsoid(rgb(206, 190, 157), kindValue(MaterialKind::Gloss), 8, 6, {side * 0.118f, 0.034f, -0.06f},
                      {0.003f, 0.005f, 0.004f});
    // Both thin tubes start from this point and differ only in the height of their far end, which
    // fans them out.
    const Vector3 root{side * 0.043f, -0.032f, -0.15f};
    mesh.addTube(rgb(169, 157, 131), kindValue(MaterialKind::Fur), 5, true, true, root, {side * 0.13f, -0.023f, -0.18f},
                 0.0009f, 0.0003f);
    mesh.addTube(rgb(169, 157, 131), kindValue(MaterialKind::Fur), 5, true, true, root, {side * 0.13f, -0.005f, -0.18f},
                 0.0009f, 0.0003f);
}

void addCoyoteHeadSide(MeshBuilder& mesh, float side)
{
    mesh.addEllipsoid(rgb(87, 81, 67), kindValue(MaterialKind::Fur), 12, 10, {side * 0.105f, 0.025f, -0.081f},
                      {0.025f, 0.027f, 0.04f});
    mesh.addEllipsoid(rgb(191, 151, 66), kindValue(MaterialKind::Gloss), 12, 8, {side * 0.119f, 0.025f, -0.092f},
                      {0.007f, 0.015f, 0.022f});
    mesh.addEllipsoid(rgb(31, 29, 25), kindValue(MaterialKind::Gloss), 10, 8, {side * 0.125f, 0.026f, -0.096f},
                      {0.003f, 0.012f, 0.01f});
    mesh.addTube(rgb(87, 81, 67), kindValue(MaterialKind::Gloss), 6, true, true, {side * 0.037f, -0.068f, -0.3f},
                 {side * 0.071f, -0.081f, -0.13f}, 0.0016f, 0.0016f);
}

// Details are listed for the left (-x) side first, then mirrored.
void addHead(MeshBuilder& mesh, bool jackrabbit)
{
    if (jackrabbit) {
        mesh.addRingTube(jackrabbitHeadRings, 6, jackrabbitBase, rgb(138, 124, 99), cream, 24);
        mesh.addEllipsoid(rgb(97, 77, 66), kindValue(MaterialKind::Fur), 10, 8, {0, -0.035f, -0.19f},
                          {0.018f, 0.013f, 0.01f});
        addJackrabbitHeadSide(mesh, -1);
        addJackrabbitHeadSide(mesh, 1);
    } else {
        mesh.addRingTube(coyoteHeadRings, 8, coyoteBase, rgb(142, 128, 102), cream, 24);
        mesh.addEllipsoid(rgb(31, 29, 25), kindValue(MaterialKind::Gloss), 14, 10, {0, -0.025f, -0.336f},
                          {0.043f, 0.031f, 0.025f});
        addCoyoteHeadSide(mesh, -1);
        addCoyoteHeadSide(mesh, 1);
    }
}

// The pivot from partPivot already carries the ear to its side of the head; side only gives the
// shape its outward lean here. The jackrabbit's outer ellipsoid spans y from -0.033 to 0.333, so
// its base sinks below the pivot and stays buried in the head.
void addEar(MeshBuilder& mesh, bool jackrabbit, float side)
{
    if (jackrabbit) {
        mesh.addEllipsoid(jackrabbitBase, kindValue(MaterialKind::Fur), 14, 12, {side * 0.021f, 0.15f, 0.011f},
                          {0.047f, 0.183f, 0.032f});
        // Reaches z = -0.029 where the outer ellipsoid stops at -0.021, so the inner colour shows
        // on the forward face alone.
        mesh.addEllipsoid(rgb(160, 116, 99), kindValue(MaterialKind::Fur), 12, 10, {side * 0.024f, 0.17f, -0.017f},
                          {0.028f, 0.132f, 0.012f});
        // Black tips, reached from y = 0.305.
        for (MeshVertex& v : mesh.vertices) {
            if (v.position.y > 0.245f) {
                // A vertex at y = 0.275 gets t = 0.5. The loop tints whatever the builder holds,
                // which is right because each part starts from an empty one; both ellipsoids of
                // the ear are darkened together.
                const float t = std::clamp((v.position.y - 0.245f) / 0.06f, 0.0f, 1.0f);
                v.color = towards(v.color, rgb(84, 75, 61), t);
            }
        }
        return;
    }
    // The coyote's ear is a closed four-sided solid: l, r and b form the base and t is the tip.
    // Only the tip's x depends on side and the base is symmetrical, so one vertex order gives
    // outward faces on both ears.
    const Vector3 l{-0.066f, 0, -0.018f};
    const Vector3 r{0.066f, 0, -0.018f};
    const Vector3 b{0, 0.07f, 0.058f};
    const Vector3 t{side * 0.025f, 0.215f, 0.025f};
    mesh.addTriangle(coyoteBase, kindValue(MaterialKind::Fur), l, t, r);
    mesh.addTriangle(rgb(87, 81, 67), kindValue(MaterialKind::Fur), r, t, b);
    mesh.addTriangle(coyoteBase, kindValue(MaterialKind::Fur), b, t, l);
    mesh.addTriangle(coyoteBase, kindValue(MaterialKind::Fur), l, r, b);
    // Lies a few millimetres in front of the l, t, r face, about 8 near the base and 3 near the
    // tip, so that the two surfaces do not fight for the same depth.
    mesh.addTriangle(rgb(167, 121, 102), kindValue(MaterialKind::Fur), {-0.041f, 0.029f, -0.02f},
                     {side * 0.022f, 0.172f, 0.013f}, {0.041f, 0.029f, -0.02f});
}

void addTail(MeshBuilder& mesh, bool jackrabbit)
{
    if (jackrabbit) {
        mesh.addEllipsoid(cream, kindValue(MaterialKind::Fur), 14, 10, {0, 0.005f, 0.05f}, {0.06f, 0.065f, 0.085f});
        mesh.addEllipsoid(rgb(84, 75, 61), kindValue(MaterialKind::Fur), 12, 8, {0, 0.044f, 0.04f},
                          {0.049f, 0.027f, 0.066f});
        return;
    }
    mesh.addRingTube(coyoteTailRings, 6, coyoteBase, rgb(114, 101, 82), coyoteBase, 16);
    // A dark tip, full from z = 0.51.
    for (MeshVertex& v : mesh.vertices) {
        if (v.position.z > 0.36f) {
            // A vertex at z = 0.46 gets t = 0.67, while one at 0.35 keeps its colour.
            const float t = std::clamp((v.position.z - 0.36f) / 0.15f, 0.0f, 1.0f);
            v.color = towards(v.color, rgb(87, 81, 67), t);
        }
    }
}

void addUpperLeg(MeshBuilder& mesh, bool jackrabbit, const LegShape& shape)
{
    // The taper to 0.64 is chosen against the 1.06 at the top of the lower leg: for the coyote's
    // front leg, 0.0275 meets 0.0276 and the knee shows no step.
    mesh.addTube(jackrabbit ? jackrabbitBase : coyoteBase, kindValue(MaterialKind::Fur), 14, true, true, {0, 0, 0},
                 shape.knee, shape.upperRadius, 0.64f * shape.upperRadius);
}

void addLowerLeg(MeshBuilder& mesh, bool jackrabbit, const LegShape& shape)
{
    const Vector3 foot = shape.foot;
    const float radius = shape.lowerRadius;
    mesh.addTube(jackrabbit ? jackrabbitBase : coyoteBase, kindValue(MaterialKind::Fur), 12, true, true, {0, 0, 0},
                 foot, 1.06f * radius, 0.9f * radius);
    mesh.addEllipsoid(rgb(178, 160, 127), kindValue(MaterialKind::Fur), 14, 8,
                      {foot.x, foot.y - 0.002f, foot.z + shape.pawZOffset},
                      {1.5f * radius, 0.75f * radius, shape.pawZRadius});
    if (jackrabbit) {
        return;
    }
    for (const float d : {-0.014f, 0.0f, 0.014f}) {
        mesh.addTube(rgb(87, 81, 67), kindValue(MaterialKind::Fur), 5, true, true,
                     {foot.x + d, foot.y - 0.012f, foot.z - 0.047f}, {foot.x + d, foot.y - 0.012f, foot.z - 0.088f},
                     0.004f, 0.001f);
    }
}

// Pivots are given in the parent's frame: head, tail and hips relative to the torso, ears relative
// to the head, and a lower leg relative to its upper leg. Legs have no case of their own and fall
// through to the arithmetic below, so part must be at least 5 there.
Vector3 partPivot(bool jackrabbit, int part)
{
    switch (part) {
    case torsoPart:
        return {0, 0, 0};
    case headPart:
        return jackrabbit ? Vector3{0, 0.43f, -0.255f} : Vector3{0, 0.86f, -0.56f};
    case leftEarPart:
    case rightEarPart: {
        const float side = part == leftEarPart ? -1.0f : 1.0f;
        return jackrabbit ? Vector3{side * 0.068f, 0.081f, 0.012f} : Vector3{side * 0.083f, 0.104f, 0.025f};
    }
    case tailPart:
        return jackrabbit ? Vector3{0, 0.29f, 0.29f} : Vector3{0, 0.69f, 0.43f};
    default:
        break;
    }
    // Part 9 gives leg 2 with remainder 0, the right hind upper leg; part 10 gives the same leg
    // with remainder 1, its lower half.
    const int leg = (part - 5) / 2;
    const LegShape shape = legShape(jackrabbit, leg);
    if ((part - 5) % 2 == 0) {
        return {legSide(leg) * shape.hip.x, shape.hip.y, shape.hip.z};
    }
    // Needs no mirroring because x is 0 in all four knee offsets; a sideways knee would have to be
    // multiplied by legSide as the hip is.
    return shape.knee;
}

}  // namespace

MeshBuilder buildCreaturePartMesh(bool jackrabbit, int part)
{
    MeshBuilder mesh;
    switch (part) {
    case torsoPart:
        addTorso(mesh, jackrabbit);
        break;
    case headPart:
        addHead(mesh, jackrabbit);
        break;
    case leftEarPart:
        addEar(mesh, jackrabbit, -1);
        break;
    case rightEarPart:
        addEar(mesh, jackrabbit, 1);
        break;
    case tailPart:
        addTail(mesh, jackrabbit);
        break;
    default:
        // A number outside the thirteen parts adds nothing, so the caller gets an empty mesh.
        if (part > tailPart && part < static_cast<int>(creatureRigPartCount)) {
            const LegShape shape = legShape(jackrabbit, (part - 5) / 2);
            if ((part - 5) % 2 == 0) {
                addUpperLeg(mesh, jackrabbit, shape);
            } else {
                addLowerLeg(mesh, jackrabbit, shape);
            }
        }
        break;
    }
    return mesh;
}

void applyFurVariation(MeshBuilder& mesh)
{
    for (MeshVertex& v : mesh.vertices) {
        // The kind is stored in the vertex as a float, hence the cast before comparing.
        if (v.materialKind != static_cast<float>(kindValue(MaterialKind::Fur))) {
            continue;
        }
        // The factor lies between 0.967 and 1.003. Because it depends on position alone, vertices
        // that share a point are scaled alike and no seam appears. Even 255 becomes at most
        // 255.77, which truncates back to 255, so a channel cannot overflow into the next.
        const float factor = 0.985f + 0.018f * std::sin(17.0f * v.position.x + 13.0f * v.position.y +
                                                        11.0f * v.position.z);
        uint32_t varied = v.color & 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            varied |= static_cast<uint32_t>(static_cast<int>(static_cast<float>(channel(v.color, shift)) * factor))
                << shift;
        }
        v.color = varied;
    }
}

CreatureRig& buildCreatureRig(CreatureRig& rig, bool jackrabbit)
{
    // Starting from an empty rig lets the handler below treat any loaded entry as one uploaded by
    // this call.
    rig = CreatureRig{};
    try {
        for (int part = 0; part < static_cast<int>(creatureRigPartCount); ++part) {
            MeshBuilder mesh = buildCreaturePartMesh(jackrabbit, part);
            // Has to come before toModel, since the colours are uploaded with the vertices.
            applyFurVariation(mesh);
            const auto slot = static_cast<std::size_t>(part);
            rig.partPivots[slot] = partPivot(jackrabbit, part);
            rig.parts[slot].model = mesh.toModel(false);
        }
    } catch (...) {
        for (ModelEntry& entry : rig.parts) {
            if (modelEntryLoaded(entry)) {
                UnloadModel(entry.model);
            }
            // Cleared after unloading so that the caller's rig does not keep a handle to a model
            // that is gone.
            entry = ModelEntry{};
        }
        rig.releaseSkin();
        throw;
    }
    return rig;
}

}  // namespace korvale
