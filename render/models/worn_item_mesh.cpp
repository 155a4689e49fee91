/*
 * Builds the geometry of one worn item into a skinned builder, choosing the routine from the
 * item's kind number. The hat, goggle and scarf routines append fixed pieces in metres, with y up
 * and the face towards negative z. They remember the vertex count before a group, so that only
 * vertices added since then are bound. The garment route instead runs the avatar body build and
 * then filters the whole builder. Vertices and bindings run in parallel, index for index, so
 * whatever moves or drops one must do the same to the other.
 */
#include "render/models/worn_item_mesh.h"

// Headwear, goggles and the scarf are built piece group by piece group; after each
// group the new vertices get their bindings (rigid to the head, or by height to the
// neck or torso). The body garments have no model of their own: a body wearing only
// that garment is built and its skin is cut away.

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "render/mesh/mesh_math.h"
#include "render/models/avatar_body_mesh.h"
#include "render/models/avatar_piece_bindings.h"
#include "render/models/ring_loft.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {

using namespace detail;

namespace {

// The garment numbers are also written into the clothing array given to the body build, so they
// must stay values that it understands.
constexpr int32_t canvasCap = 29, wideBrimHat = 30, workShirt = 31, fieldJacket = 32, cargoShorts = 33,
                  workTrousers = 34, goggles = 39, desertScarf = 40;
constexpr int headJoint = 4;

// The height argument is ignored: it is there to fit the callback shape that the neck and torso
// bindings share, while headwear must turn with the head as one solid.
SkinBinding headRigid(float) { return rigidBinding(headJoint); }

// Both hats share this crown and differ only in colour. The rings rise from 1.66 to 1.768, and the
// last one shrinks to a radius of 0.001, which closes the top to almost a point.
RingLoft crownLoft(uint8_t r, uint8_t g, uint8_t b)
{
    RingLoft loft;
    loft.rings = {
        {1.66f, 0.084f, 0.102f, 0.015f, 0.0f},  {1.69f, 0.086f, 0.102f, 0.015f, 0.0f},
        {1.742f, 0.066f, 0.08f, 0.02f, 0.0f},   {1.763f, 0.033f, 0.044f, 0.021f, 0.0f},
        {1.768f, 0.001f, 0.001f, 0.021f, 0.0f},
    };
    loft.amplitude = 0.018f;
    loft.red = r;
    loft.green = g;
    loft.blue = b;
    loft.kind = kindValue(MaterialKind::Fabric);
    return loft;
}

// 16 capped four-sided tubes joining neighbouring points of the horizontal ellipse.
void addTubeRing(MeshBuilder& mesh, uint32_t color, int kind, float y, float rx, float rz, float cz, float radius)
{
    for (int k = 0; k < 16; ++k) {
        // Each step is an eighth of pi, so the sixteenth tube ends at a full turn and meets the
        // start of the first.
        const float a0 = static_cast<float>(k) * pi / 8.0f;
        const float a1 = static_cast<float>(k + 1) * pi / 8.0f;
        mesh.addTube(color, kind, 4, true, true, {std::cos(a0) * rx, y, std::sin(a0) * rz + cz},
                     {std::cos(a1) * rx, y, std::sin(a1) * rz + cz}, radius, radius);
    }
}

// Expects one of the two headwear kinds. The crown test asks for the cap and the second test asks
// for the hat, so a third kind would get the hat's crown with the cap's peak.
void addHeadwear(SkinnedMeshBuilder& builder, int32_t kind)
{
    MeshBuilder& mesh = builder.mesh;
    std::size_t first = mesh.vertices.size();
    if (kind == canvasCap) {
        addRingLoft(mesh, crownLoft(76, 99, 96));
    } else {
        addRingLoft(mesh, crownLoft(158, 132, 85));
    }
    // The crown must be bound before the start index moves on, or its vertices would be left out
    // of the second binding too.
    bindNewPieces(builder, first, headRigid);

    first = mesh.vertices.size();
    if (kind == wideBrimHat) {
        mesh.addEllipsoid(packColor(158, 132, 85), kindValue(MaterialKind::Fabric), 20, 4, {0.0f, 1.658f, 0.01f},
                          {0.184f, 0.011f, 0.19f});
        // The band's centre line runs about 1 mm outside the crown's 0.086 by 0.102 ring, so a
        // tube of 7 mm radius sits partly sunk in the crown.
        addTubeRing(mesh, packColor(87, 66, 42), kindValue(MaterialKind::Fabric), 1.682f, 0.087f, 0.103f, 0.014f,
                    0.007f);
    } else {
        // The peak spans z from -0.011 to -0.201, so its rear part lies under the crown and the
        // rest stands out over the face.
        mesh.addEllipsoid(packColor(76, 99, 96), kindValue(MaterialKind::Fabric), 16, 4, {0.0f, 1.658f, -0.106f},
                          {0.106f, 0.008f, 0.095f});
        // The chamfer is over half the depth, so the badge's outline folds over by 1 mm.
        mesh.addChamferedSlab(packColor(168, 161, 133), kindValue(MaterialKind::Fabric), {0.0f, 1.697f, -0.086f},
                              {0.047f, 0.025f, 0.009f}, 0.005f);
        const uint32_t seam = packColor(140, 149, 126);
        const Vector3 top{0.0f, 1.767f, 0.02f};
        mesh.addTube(seam, kindValue(MaterialKind::Fabric), 6, true, true, top, {-0.06f, 1.686f, -0.061f}, 0.0015f,
                     0.0015f);
        mesh.addTube(seam, kindValue(MaterialKind::Fabric), 6, true, true, top, {0.06f, 1.686f, -0.061f}, 0.0015f,
                     0.0015f);
    }
    bindNewPieces(builder, first, headRigid);
}

void addGoggles(SkinnedMeshBuilder& builder)
{
    MeshBuilder& mesh = builder.mesh;
    const std::size_t first = mesh.vertices.size();
    addTubeRing(mesh, packColor(56, 51, 40), kindValue(MaterialKind::Fabric), 1.617f, 0.086f, 0.093f, 0.009f, 0.009f);
    for (const float s : {-1.0f, 1.0f}) {
        // The hard parts carry the Skin material. They survive because the non-skin filter runs
        // only on the garment route, never on goggles.
        mesh.addEllipsoid(packColor(73, 63, 45), kindValue(MaterialKind::Skin), 10, 6, {s * 0.04f, 1.617f, -0.093f},
                          {0.039f, 0.027f, 0.016f});
        // The lens front lies at -0.115 and the cup front at -0.109, so the lens stands 6 mm proud
        // of its cup.
        mesh.addEllipsoid(packColor(104, 146, 142), kindValue(MaterialKind::Skin), 10, 6, {s * 0.04f, 1.617f, -0.107f},
                          {0.03f, 0.02f, 0.008f});
        mesh.addTube(packColor(196, 215, 189), kindValue(MaterialKind::Skin), 6, true, true,
                     {s * 0.053f, 1.629f, -0.114f}, {s * 0.029f, 1.627f, -0.115f}, 0.0024f, 0.0024f);
    }
    mesh.addTube(packColor(78, 72, 53), kindValue(MaterialKind::Skin), 8, true, true, {-0.017f, 1.62f, -0.102f},
                 {0.017f, 1.62f, -0.102f}, 0.006f, 0.006f);
    bindNewPieces(builder, first, headRigid);
}

// Works in two groups because the wrap follows the neck while the hanging end follows the torso.
void addScarf(SkinnedMeshBuilder& builder)
{
    MeshBuilder& mesh = builder.mesh;
    std::size_t first = mesh.vertices.size();
    RingLoft wrap;
    wrap.rings = {
        {1.414f, 0.079f, 0.08f, 0.0f, 0.0f},
        {1.433f, 0.077f, 0.079f, 0.0f, 0.0f},
        {1.451f, 0.069f, 0.075f, 0.0f, 0.0f},
        {1.471f, 0.063f, 0.069f, 0.0f, 0.0f},
    };
    wrap.amplitude = 0.04f;
    wrap.red = 144;
    wrap.green = 94;
    wrap.blue = 64;
    wrap.kind = kindValue(MaterialKind::Fabric);
    addRingLoft(mesh, wrap);
    bindNewPieces(builder, first, neckBinding);

    first = mesh.vertices.size();
    // The slab is 0.252 tall around 1.305, so its top at 1.431 overlaps the wrap, which starts at
    // 1.414, and no gap opens between them.
    mesh.addChamferedSlab(packColor(147, 91, 61), kindValue(MaterialKind::Fabric), {-0.051f, 1.305f, -0.127f},
                          {0.063f, 0.252f, 0.021f}, 0.01f);
    bindNewPieces(builder, first, torsoBinding);
}

// Keeps, in order, the triangles whose first vertex is not skin, with their bindings.
void keepNonSkinTriangles(SkinnedMeshBuilder& builder)
{
    // Compacts in place: the write index never passes the read index, so no triangle is
    // overwritten before it is read. With skin, cloth, skin, cloth, triangles 1 and 3 move to
    // places 0 and 1 and six vertices remain.
    std::vector<MeshVertex>& vertices = builder.mesh.vertices;
    std::size_t kept = 0;
    for (std::size_t t = 0; t + 2 < vertices.size(); t += 3) {
        if (vertices[t].materialKind == static_cast<float>(kindValue(MaterialKind::Skin))) {
            continue;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            vertices[kept + k] = vertices[t + k];
            builder.bindings[kept + k] = builder.bindings[t + k];
        }
        kept += 3;
    }
    vertices.resize(kept);
    builder.bindings.resize(kept);
}

void addGarmentShell(SkinnedMeshBuilder& builder, int32_t kind)
{
    // Starts with all slots zero, so the body wears nothing but the single garment set below.
    std::array<int32_t, clothingSlotCount> clothing{};
    const bool torso = kind == workShirt || kind == fieldJacket;
    clothing[torso ? 1 : 2] = kind;
    // The body build also wants a builder for the head; this one is dropped on return, so the head
    // never reaches the item.
    SkinnedMeshBuilder scratchHead;
    buildAvatarBodyMesh(builder, scratchHead, clothing, torso, !torso);
    keepNonSkinTriangles(builder);
}

}  // namespace

void addWornItemMesh(SkinnedMeshBuilder& builder, int32_t kind)
{
    switch (kind) {
    case canvasCap:
    case wideBrimHat:
        addHeadwear(builder, kind);
        break;
    case goggles:
        addGoggles(builder);
        break;
    case desertScarf:
        addScarf(builder);
        break;
    case workShirt:
    case fieldJacket:
    case cargoShorts:
    case workTrousers:
        addGarmentShell(builder, kind);
        break;
    default:
        break;
    }
}

}  // namespace korvale
