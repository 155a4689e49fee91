/*
 * Builds the avatar's rest-pose head as triangles with fixed coordinates and hooks each vertex to
 * the rig. The helper functions only append geometry to a plain mesh and know nothing of joints.
 * The entry point at the end calls them group by group, and after each group binds the vertices
 * just added, so the binding list grows in step with the vertex list. Shapes rely on hard-coded
 * positions that fit each other, so moving the skull means moving the features, crown and hair
 * with it.
 */
#include "render/models/avatar_head.h"

// Order of the pieces: head loft (bound by height), then the face features of the
// left side and the right side, the nose, nostrils and lips (all rigid to the head),
// then the hair when no headwear is worn. Flat fans are wound so that they face the
// viewer in front of the figure (-z).

#include <cmath>
#include <cstddef>
#include <utility>

#include "render/mesh/mesh_math.h"
#include "render/models/avatar_piece_bindings.h"
#include "render/models/ring_loft.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {

using namespace detail;

namespace {

// Must match the rig's numbering; neckBinding uses the same index as its upper joint, so the skull
// and the rigid face move together.
constexpr int headJoint = 4;

constexpr uint32_t skinColor = packColor(184, 139, 109);
constexpr uint32_t shadeColor = packColor(176, 124, 99);
constexpr uint32_t highlightColor = packColor(192, 146, 114);

RingLoft headLoft()
{
    RingLoft loft;
    loft.rings = {
        {1.515f, 0.051f, 0.061f, -0.011f, 0.0f}, {1.545f, 0.074f, 0.082f, -0.006f, 0.0f},
        {1.58f, 0.083f, 0.09f, 0.0f, 0.0f},      {1.617f, 0.082f, 0.094f, 0.006f, 0.0f},
        {1.65f, 0.08f, 0.094f, 0.01f, 0.0f},     {1.685f, 0.077f, 0.086f, 0.017f, 0.0f},
        {1.717f, 0.061f, 0.067f, 0.023f, 0.0f},  {1.737f, 0.028f, 0.035f, 0.022f, 0.0f},
        {1.742f, 0.001f, 0.001f, 0.022f, 0.0f},
    };
    // The same colour as skinColor, given per channel; change both together or the crown cap and
    // ears will stand out from the skull.
    loft.red = 184;
    loft.green = 139;
    loft.blue = 109;
    loft.kind = kindValue(MaterialKind::Skin);
    return loft;
}

// These rings must stay outside the skull's: the top one sits at 1.751 against the skull's 1.742,
// and the lowest, at 1.666, is wider than the skull rings on either side of it. Otherwise skin
// would show through the hair.
RingLoft hairLoft()
{
    RingLoft loft;
    loft.rings = {
        {1.666f, 0.081f, 0.099f, 0.01f, 0.0f},  {1.694f, 0.079f, 0.094f, 0.014f, 0.0f},
        {1.727f, 0.061f, 0.071f, 0.02f, 0.0f},  {1.747f, 0.029f, 0.037f, 0.023f, 0.0f},
        {1.751f, 0.001f, 0.001f, 0.024f, 0.0f},
    };
    loft.amplitude = 0.018f;
    loft.red = 64;
    loft.green = 47;
    loft.blue = 36;
    // Fabric is only the building kind: bindNewPieces turns it into AvatarCloth when the hair is
    // bound.
    loft.kind = kindValue(MaterialKind::Fabric);
    return loft;
}

// A flat elliptical fan in the plane z = const, each triangle facing -z.
void addFrontFan(MeshBuilder& mesh, uint32_t color, int steps, float cx, float cy, float z, float rx, float ry)
{
    const Vector3 centre{cx, cy, z};
    const float n = static_cast<float>(steps);
    for (int k = 0; k < steps; ++k) {
        const float a0 = static_cast<float>(k) * twoPi / n;
        const float a1 = static_cast<float>(k + 1) * twoPi / n;
        Vector3 p0{cx + rx * std::cos(a0), cy + ry * std::sin(a0), z};
        Vector3 p1{cx + rx * std::cos(a1), cy + ry * std::sin(a1), z};
        // With positive radii the angle runs from +x towards +y, so this z is positive and the
        // pair is swapped; the test also keeps the facing right if one radius is negative.
        if (cross(sub(p0, centre), sub(p1, centre)).z > 0.0f) {
            std::swap(p0, p1);
        }
        mesh.addTriangle(color, kindValue(MaterialKind::Skin), centre, p0, p1);
    }
}

// The crown's closing fan over the loft's top ring, facing up.
void addCrownCap(MeshBuilder& mesh)
{
    // Height, z offset and rim radius repeat the last ring of headLoft and must follow it, or the
    // cap will float off or sink into the skull.
    const Vector3 centre{0.0f, 1.742f, 0.022f};
    constexpr float rim = 0.001f;
    for (int k = 0; k < 16; ++k) {
        const float a0 = static_cast<float>(k) * twoPi / 16.0f;
        const float a1 = static_cast<float>(k + 1) * twoPi / 16.0f;
        const Vector3 p0{centre.x + rim * std::cos(a0), centre.y, centre.z + rim * std::sin(a0)};
        const Vector3 p1{centre.x + rim * std::cos(a1), centre.y, centre.z + rim * std::sin(a1)};
        // p1 comes before p0 because angles running from +x to +z would otherwise give a normal
        // pointing down.
        mesh.addTriangle(skinColor, kindValue(MaterialKind::Skin), centre, p1, p0);
    }
}

// x mirrored for side s; the left side (s = -1) reverses each triangle so it still
// faces outward.
void addSidedTriangle(MeshBuilder& mesh, uint32_t color, float s, Vector3 a, Vector3 b, Vector3 c)
{
    a.x *= s;
    b.x *= s;
    c.x *= s;
    if (s < 0.0f) {
        mesh.addTriangle(color, kindValue(MaterialKind::Skin), c, b, a);
    } else {
        mesh.addTriangle(color, kindValue(MaterialKind::Skin), a, b, c);
    }
}

void addEyeAndEar(MeshBuilder& mesh, float s)
{
    const float ex = 0.033f * s;
    // The eye is a stack of flat fans, each nearer the viewer than the one before, from z = -0.089
    // to -0.0937. The gaps let the depth test show the smaller fans on top; at equal z they would
    // flicker.
    addFrontFan(mesh, packColor(117, 80, 65), 8, ex, 1.616f, -0.089f, 0.019f, 0.008f);
    addFrontFan(mesh, packColor(205, 200, 176), 8, ex, 1.616f, -0.091f, 0.014f, 0.0049f);
    addFrontFan(mesh, packColor(73, 78, 55), 8, ex, 1.616f, -0.0925f, 0.0048f, 0.0047f);
    addFrontFan(mesh, packColor(25, 27, 24), 6, ex, 1.616f, -0.0932f, 0.0026f, 0.0034f);
    // The 0.001 shift is not multiplied by s, so the glint sits towards -x on both eyes instead of
    // being mirrored.
    addFrontFan(mesh, packColor(230, 226, 205), 4, ex - 0.001f, 1.618f, -0.0937f, 0.001f, 0.001f);
    mesh.addTube(packColor(68, 50, 38), kindValue(MaterialKind::Skin), 5, true, true, {0.018f * s, 1.633f, -0.089f},
                 {0.052f * s, 1.63f, -0.086f}, 0.0028f, 0.002f);
    mesh.addTube(packColor(176, 124, 99), kindValue(MaterialKind::Skin), 5, true, true, {0.019f * s, 1.621f, -0.093f},
                 {0.048f * s, 1.621f, -0.092f}, 0.0016f, 0.0016f);

    // Ear points are written for the right side (+x); addSidedTriangle does the mirroring, so they
    // must not be multiplied by s here.
    const Vector3 a{0.077f, 1.622f, 0.014f};
    const Vector3 b{0.098f, 1.592f, 0.002f};
    const Vector3 c{0.094f, 1.619f, 0.004f};
    const Vector3 d{0.077f, 1.59f, 0.018f};
    const Vector3 e{0.085f, 1.574f, 0.009f};
    const Vector3 f{0.088f, 1.612f, 0.027f};
    addSidedTriangle(mesh, skinColor, s, a, c, b);
    addSidedTriangle(mesh, shadeColor, s, a, b, d);
    addSidedTriangle(mesh, skinColor, s, d, b, e);
    addSidedTriangle(mesh, shadeColor, s, a, f, c);
    addSidedTriangle(mesh, shadeColor, s, c, f, b);
    addSidedTriangle(mesh, shadeColor, s, b, f, e);
    addSidedTriangle(mesh, shadeColor, s, e, f, d);
    addSidedTriangle(mesh, packColor(135, 88, 69), s, {0.09f, 1.61f, 0.001f}, {0.094f, 1.592f, -0.001f},
                     {0.085f, 1.586f, 0.005f});
}

void addNoseAndMouth(MeshBuilder& mesh)
{
    const Vector3 bridge{0.0f, 1.628f, -0.089f};
    const Vector3 tip{0.0f, 1.585f, -0.118f};
    const Vector3 leftSide{-0.01f, 1.598f, -0.089f};
    const Vector3 rightSide{0.01f, 1.598f, -0.089f};
    const Vector3 leftWing{-0.017f, 1.579f, -0.1f};
    const Vector3 rightWing{0.017f, 1.579f, -0.1f};
    const Vector3 base{0.0f, 1.575f, -0.101f};
    // The nose is written out side by side rather than mirrored, because each right-hand face is a
    // lighter colour than its left-hand partner.
    mesh.addTriangle(skinColor, kindValue(MaterialKind::Skin), bridge, tip, leftSide);
    mesh.addTriangle(highlightColor, kindValue(MaterialKind::Skin), bridge, rightSide, tip);
    mesh.addTriangle(shadeColor, kindValue(MaterialKind::Skin), leftSide, tip, leftWing);
    mesh.addTriangle(skinColor, kindValue(MaterialKind::Skin), tip, rightSide, rightWing);
    mesh.addTriangle(packColor(157, 106, 85), kindValue(MaterialKind::Skin), leftWing, tip, base);
    mesh.addTriangle(shadeColor, kindValue(MaterialKind::Skin), tip, rightWing, base);

    const uint32_t nostrilColor = packColor(83, 54, 44);
    // At z = -0.105 the nostrils lie in front of the wings (-0.1) and base (-0.101) but behind the
    // tip (-0.118), so the underside does not hide them.
    addFrontFan(mesh, nostrilColor, 6, -0.009f, 1.578f, -0.105f, 0.0033f, 0.0014f);
    addFrontFan(mesh, nostrilColor, 6, 0.009f, 1.578f, -0.105f, 0.0033f, 0.0014f);

    // Each lip is its left triangle and its mirror image.
    const uint32_t upperLip = packColor(143, 95, 79);
    const uint32_t lowerLip = packColor(171, 116, 94);
    const Vector3 upper[3] = {{-0.022f, 1.553f, -0.085f}, {0.0f, 1.557f, -0.09f}, {0.0f, 1.552f, -0.092f}};
    const Vector3 lower[3] = {{-0.022f, 1.552f, -0.085f}, {0.0f, 1.552f, -0.092f}, {0.0f, 1.548f, -0.089f}};
    const struct { uint32_t color; const Vector3* p; } lips[2] = {{upperLip, upper}, {lowerLip, lower}};
    for (const auto& lip : lips) {
        mesh.addTriangle(lip.color, kindValue(MaterialKind::Skin), lip.p[0], lip.p[1], lip.p[2]);
        // Only the corner moves, from x = -0.022 to 0.022; the other two points lie on x = 0, so
        // both halves share the centre edge without a gap.
        const Vector3 m0{-lip.p[0].x, lip.p[0].y, lip.p[0].z};
        const Vector3 m1{-lip.p[1].x, lip.p[1].y, lip.p[1].z};
        const Vector3 m2{-lip.p[2].x, lip.p[2].y, lip.p[2].z};
        // Mirroring flips the winding, so the points go in reverse order to keep facing -z.
        mesh.addTriangle(lip.color, kindValue(MaterialKind::Skin), m2, m1, m0);
    }
}

void addHair(MeshBuilder& mesh)
{
    addRingLoft(mesh, hairLoft());
    const uint32_t templeColor = packColor(62, 45, 34);
    for (const float s : {-1.0f, 1.0f}) {
        const Vector3 a{0.076f * s, 1.679f, -0.025f};
        const Vector3 b{0.083f * s, 1.666f, 0.038f};
        const Vector3 c{0.08f * s, 1.626f, 0.035f};
        const Vector3 d{0.077f * s, 1.636f, -0.008f};
        // Both orders start at a but run round the quad in opposite directions, which keeps the
        // tuft facing outward on either side.
        if (s < 0.0f) {
            mesh.addQuad(templeColor, kindValue(MaterialKind::Fabric), a, d, c, b);
        } else {
            mesh.addQuad(templeColor, kindValue(MaterialKind::Fabric), a, b, c, d);
        }
    }
}

}  // namespace

// On entry head must hold one binding per vertex, since new bindings are appended at the end; a
// mismatch would shift every later binding onto the wrong vertex.
void addAvatarHead(SkinnedMeshBuilder& head, const CharacterState& state)
{
    std::size_t first = head.mesh.vertices.size();
    addRingLoft(head.mesh, headLoft());
    bindNewPieces(head, first, neckBinding);

    // Taken again after the loft is bound; keeping the old value would bind the loft's vertices a
    // second time and leave more bindings than vertices.
    first = head.mesh.vertices.size();
    addCrownCap(head.mesh);
    addEyeAndEar(head.mesh, -1.0f);
    addEyeAndEar(head.mesh, 1.0f);
    addNoseAndMouth(head.mesh);
    bindNewPieces(head, first, [](float) { return rigidBinding(headJoint); });

    // Any non-zero kind in slot 0 drops the hair, and since clothing is part of the avatar's
    // rebuild key, changing headwear brings this choice up to date.
    if (state.clothing[0] == 0) {
        first = head.mesh.vertices.size();
        addHair(head.mesh);
        bindNewPieces(head, first, [](float) { return rigidBinding(headJoint); });
    }
}

}  // namespace korvale
