/*
 * Turns an avatar's body and head meshes in place into one of three raiders. The variant number
 * picks a row of dye, skin tone and head width, and also the branch of head gear that is added.
 * Throughout, bindings run parallel to vertices, one per vertex: stripToSkin copies both together,
 * and each gear step appends bare vertices that bindAdded then gives bindings. Both builders must
 * come in with matching counts, because bindAdded finds the new vertices from the difference.
 */
#include "render/models/raider_outfit.h"

// Order matters: the head is stripped to its skin, both meshes are recoloured and the
// head is scaled before any gear is added, so the gear keeps its own colours and
// shape. Each gear piece is bound to the joint that carries it as it is added.

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "gfx/math.h"
#include "render/models/ring_loft.h"
#include "render/models/skinned_mesh_builder.h"
#include "render/models/worn_item_mesh.h"

namespace korvale {
namespace {

struct Variant {
    uint8_t red, green, blue;  // cloth dye
    float skinTone;            // skin colour factor
    float headWidth;           // x scale of the head mesh
};

// The row number is also what addHeadGear tests, so reordering rows would pair a dye with another
// variant's gear. A new row also needs the range check in applyRaiderOutfit widened.
constexpr std::array<Variant, 3> variants{{
    {78, 64, 45, 0.9f, 1.12f},
    {60, 67, 62, 0.72f, 0.96f},
    {104, 72, 48, 1.08f, 1.02f},
}};

// Shift 0 reads red, 8 green, 16 blue and 24 the fourth value given to packColor.
uint8_t channel(uint32_t color, int shift) { return static_cast<uint8_t>((color >> shift) & 0xFFu); }

// Drops the fraction instead of rounding, so 71.76 becomes 71.
uint8_t truncated(float value) { return static_cast<uint8_t>(value); }

// Upright prism over an octagon of width w (x), depth d (z) and chamfer c, centred on
// (x, z) from height y0 to y1; faces outward. 32 triangles.
void addPrism(MeshBuilder& mesh, uint32_t color, int kind, float x, float z, float y0, float y1, float w, float d,
              float c)
{
    const float hw = w / 2.0f;
    const float hd = d / 2.0f;
    // The chamfer must stay below half of both width and depth, or neighbouring corners cross
    // over. The corner order makes the sides and both caps face outward.
    const float corners[8][2] = {{-hw + c, -hd}, {hw - c, -hd}, {hw, -hd + c}, {hw, hd - c},
                                 {hw - c, hd},   {-hw + c, hd}, {-hw, hd - c}, {-hw, -hd + c}};
    const Vector3 bottomCentre{x, y0, z};
    const Vector3 topCentre{x, y1, z};
    for (int i = 0; i < 8; ++i) {
        const int k = (i + 1) % 8;
        const Vector3 b0{x + corners[i][0], y0, z + corners[i][1]};
        const Vector3 b1{x + corners[k][0], y0, z + corners[k][1]};
        const Vector3 t0{x + corners[i][0], y1, z + corners[i][1]};
        const Vector3 t1{x + corners[k][0], y1, z + corners[k][1]};
        mesh.addQuad(color, kind, b0, t0, t1, b1);
        mesh.addTriangle(color, kind, topCentre, t1, t0);
        mesh.addTriangle(color, kind, bottomCentre, b0, b1);
    }
}

// Binds every vertex added since the bindings last matched to one joint and turns
// plain cloth into avatar cloth.
void bindAdded(SkinnedMeshBuilder& builder, int32_t joint)
{
    // Starting at the binding count skips everything bound earlier. A forgotten call therefore
    // leaves its vertices to the next one, which would tie them to the wrong joint.
    for (std::size_t i = builder.bindings.size(); i < builder.mesh.vertices.size(); ++i) {
        MeshVertex& v = builder.mesh.vertices[i];
        if (v.materialKind == static_cast<float>(kindValue(MaterialKind::Fabric))) {
            v.materialKind = static_cast<float>(kindValue(MaterialKind::AvatarCloth));
        }
        // Both slots name the same joint, so the piece moves rigidly with it and does not bend
        // between two.
        builder.bindings.push_back(SkinBinding{joint, joint, 0.0f, 0.0f});
    }
}

void stripToSkin(SkinnedMeshBuilder& head)
{
    SkinnedMeshBuilder kept;
    const std::vector<MeshVertex>& vertices = head.mesh.vertices;
    for (std::size_t t = 0; t + 2 < vertices.size(); t += 3) {
        // A triangle is kept or dropped whole, judged by its first corner.
        if (vertices[t].materialKind != static_cast<float>(kindValue(MaterialKind::Skin))) {
            continue;
        }
        kept.mesh.appendTriangle(vertices[t], vertices[t + 1], vertices[t + 2]);
        // The three bindings at the same indices go along with the triangle. Losing step here
        // would attach skin to the wrong joints and upset the count bindAdded relies on.
        kept.bindings.insert(kept.bindings.end(), head.bindings.begin() + static_cast<std::ptrdiff_t>(t),
                             head.bindings.begin() + static_cast<std::ptrdiff_t>(t + 3));
    }
    head = std::move(kept);
}

void recolour(MeshBuilder& mesh, const Variant& variant)
{
    for (MeshVertex& v : mesh.vertices) {
        if (v.materialKind != static_cast<float>(kindValue(MaterialKind::Skin))) {
            // A mottled dye, 0.68 to 0.92 of the variant's colour.
            const Vector3 p = v.position;
            // The sine depends on position alone, so a given variant's pattern comes out the same
            // on every run.
            const float m = 0.68f + 0.24f * (0.5f + 0.5f * std::sin(41.0f * p.z + 49.0f * p.x + 33.0f * p.y));
            v.color = packColor(truncated(variant.red * m), truncated(variant.green * m), truncated(variant.blue * m));
        } else {
            const float t = variant.skinTone;
            const float r = std::fmin(255.0f, channel(v.color, 0) * t);
            // Green and blue are lowered further than red, which warms the tone: a grey of 200 at
            // factor 0.72 becomes 144, 135, 126.
            v.color = packColor(truncated(r), truncated(channel(v.color, 8) * t * 0.94f),
                                truncated(channel(v.color, 16) * t * 0.88f), channel(v.color, 24));
        }
    }
}

void scaleHead(MeshBuilder& mesh, float width)
{
    for (MeshVertex& v : mesh.vertices) {
        v.position.x *= width;
        // The window is tested after the widening, so at width 1.12 it catches vertices that
        // started within about 0.0214 of the middle. The face looks towards -z, so adding to z
        // pushes the nose in.
        if (std::fabs(v.position.x) < 0.024f && v.position.y > 1.57f && v.position.y < 1.61f
            && v.position.z < -0.1f) {
            // The nose tip pressed 9 mm flatter.
            v.position.z += 0.009f;
        }
    }
}

void addBodyGear(SkinnedMeshBuilder& body)
{
    MeshBuilder& mesh = body.mesh;
    const Matrix none = MatrixIdentity();
    addPrism(mesh, packColor(70, 65, 53), kindValue(MaterialKind::Steel), -0.215f, 0.002f, 1.3785f, 1.4535f, 0.19f,
             0.23f, 0.025f);
    // Pouches on a diagonal from the left shoulder to the right hip.
    for (const float s : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        // Halfway along, s = 0.5, a pouch sits at x = -0.015 and y = 1.22.
        const float y = 1.39f - 0.34f * s;
        addPrism(mesh, packColor(81, 49, 30), kindValue(MaterialKind::Fabric), -0.15f + 0.27f * s, -0.136f, y - 0.0425f,
                 y + 0.0425f, 0.052f, 0.024f, 0.004f);
    }
    mesh.addBox(packColor(127, 107, 75), kindValue(MaterialKind::Fabric), {0.08f, 1.16f, -0.15f},
                {0.095f, 0.12f, 0.012f}, none);
    // One call covers the shoulder plate, the five pouches and the chest patch, since none of them
    // has been bound yet.
    bindAdded(body, 2);
    addPrism(mesh, packColor(55, 43, 31), kindValue(MaterialKind::Fabric), -0.16f, -0.04f, 0.87f, 1.01f, 0.1f, 0.11f,
             0.01f);
    bindAdded(body, 0);
    for (const float side : {-1.0f, 1.0f}) {
        addPrism(mesh, packColor(91, 78, 58), kindValue(MaterialKind::Fabric), 0.095f * side, -0.087f, 0.39f, 0.51f,
                 0.1f, 0.024f, 0.01f);
        // Must run inside the loop: after both pads are added a single call could give them only
        // one joint. Joints 14 and 17 are the ones raider_pose.cpp bends below the thighs.
        bindAdded(body, side < 0.0f ? 14 : 17);
    }
    for (const float side : {-1.0f, 1.0f}) {
        for (const float y : {0.88f, 0.915f, 0.95f}) {
            mesh.addBox(packColor(126, 114, 87), kindValue(MaterialKind::Fabric), {0.308f * side, y, -0.003f},
                        {0.074f, 0.018f, 0.079f}, none);
        }
        bindAdded(body, side < 0.0f ? 6 : 10);
    }
}

void addHeadGear(SkinnedMeshBuilder& head, int32_t variant)
{
    MeshBuilder& mesh = head.mesh;
    if (variant == 1) {
        RingLoft hair;
        // The rings climb while they shrink to 1 mm, so the hair closes almost to a point at the
        // crown.
        hair.rings = {{1.687f, 0.078f, 0.092f, 0.015f, 0.0f},
                      {1.716f, 0.063f, 0.07f, 0.022f, 0.0f},
                      {1.741f, 0.028f, 0.036f, 0.024f, 0.0f},
                      {1.744f, 0.001f, 0.001f, 0.024f, 0.0f}};
        hair.segments = 16;
        hair.amplitude = 0.05f;
        hair.red = 59;
        hair.green = 57;
        hair.blue = 50;
        hair.kind = kindValue(MaterialKind::Fabric);
        addRingLoft(mesh, hair);
        bindAdded(head, 4);
    }
    if (variant == 2) {
        addWornItemMesh(head, 40);
        const float degree = 3.14159265f / 180.0f;
        // Nine tufts 40 degrees apart make a full circle. The k % 3 term ends them at 1.747, 1.756
        // or 1.765, so the edge looks ragged.
        for (int k = 0; k < 9; ++k) {
            const float a = 40.0f * degree * static_cast<float>(k);
            const Vector3 from{0.057f * std::cos(a), 1.709f, 0.02f + 0.067f * std::sin(a)};
            const Vector3 to{0.8f * 0.057f * std::cos(a) + 0.012f, 1.747f + 0.009f * static_cast<float>(k % 3),
                             0.047f + 0.067f * std::sin(a)};
            mesh.addTube(packColor(114, 95, 68), kindValue(MaterialKind::Fabric), 5, true, true, from, to, 0.016f,
                         0.003f);
        }
    } else if (variant == 0) {
        // A crest running front to back. The blocks are 0.027 deep but only 0.021 apart, so they
        // overlap with no gaps, and the sine lifts the middle: 1.741 at k = 0, about 1.775 at k =
        // 3.
        for (int k = 0; k < 7; ++k) {
            const float y = 1.741f + 0.034f * std::sin(0.49f * static_cast<float>(k));
            addPrism(mesh, packColor(82, 62, 43), kindValue(MaterialKind::Fabric), 0.005f,
                     0.021f * static_cast<float>(k) - 0.043f, y - 0.0275f, y + 0.0275f, 0.035f, 0.027f, 0.006f);
        }
    }
    const float stubble = variant == 1 ? 0.0045f : 0.0022f;
    const float strokes[5][2] = {{0.038f, 1.579f}, {0.055f, 1.571f}, {0.038f, 1.563f}, {0.055f, 1.555f},
                                 {0.038f, 1.547f}};
    // Each stroke is mirrored in x and slants down and outward. Its skin kind is left alone by
    // bindAdded, which converts only cloth.
    for (const float s : {-1.0f, 1.0f}) {
        for (const auto& stroke : strokes) {
            mesh.addTube(packColor(87, 73, 57), kindValue(MaterialKind::Skin), 4, true, true,
                         {stroke[0] * s, stroke[1], -0.079f}, {(stroke[0] + 0.004f) * s, stroke[1] - 0.011f, -0.081f},
                         stubble, 0.001f);
        }
    }
    if (variant == 1) {
        addPrism(mesh, packColor(69, 62, 49), kindValue(MaterialKind::Fabric), 0.0f, -0.069f, 1.5135f, 1.5465f, 0.072f,
                 0.038f, 0.012f);
        mesh.addBox(packColor(73, 62, 47), kindValue(MaterialKind::Fabric), {0.032f, 1.617f, -0.1f},
                    {0.041f, 0.024f, 0.009f}, MatrixIdentity());
    }
    mesh.addTube(packColor(112, 71, 54), kindValue(MaterialKind::Skin), 5, true, true, {-0.057f, 1.6f, -0.084f},
                 {-0.033f, 1.574f, -0.097f}, 0.0026f, 0.0026f);
    // Binds whatever this function has added since the last binding; variant 1's hair was already
    // bound above.
    bindAdded(head, 4);
}

void addTornHem(SkinnedMeshBuilder& body, const Variant& variant)
{
    const uint32_t color = packColor(variant.red, variant.green, variant.blue);
    // The scraps start 0.067 apart and are 0.05 wide, leaving gaps of 0.017. Their tips alternate
    // between 0.9 and 0.865 for an uneven hem.
    const float starts[5] = {-0.145f, -0.078f, -0.011f, 0.056f, 0.123f};
    const float tips[5] = {0.9f, 0.865f, 0.9f, 0.865f, 0.9f};
    for (int i = 0; i < 5; ++i) {
        const float x = starts[i];
        body.mesh.addTriangle(color, kindValue(MaterialKind::Fabric), {x, 0.97f, -0.123f}, {x + 0.05f, 0.97f, -0.123f},
                              {x + 0.02f, tips[i], -0.128f});
    }
    bindAdded(body, 0);
}

}  // namespace

void applyRaiderOutfit(SkinnedMeshBuilder& body, SkinnedMeshBuilder& head, int32_t variant)
{
    // Checked before the cast below, which would turn a negative variant into a huge index.
    if (variant < 0 || variant > 2) {
        return;
    }
    const Variant& v = variants[static_cast<std::size_t>(variant)];
    stripToSkin(head);
    recolour(body.mesh, v);
    recolour(head.mesh, v);
    scaleHead(head.mesh, v.headWidth);
    addBodyGear(body);
    addHeadGear(head, variant);
    // The hem takes the variant's plain dye, so it must follow recolour to stay free of the
    // mottling.
    addTornHem(body, v);
}

}  // namespace korvale
