/*
 * Adds the small raised parts of a garment to a skinned mesh as boxes, slabs, tubes and flat
 * triangles at fixed rest-pose coordinates. The entry point at the end picks one of four builders
 * by item kind and hands it a flag that selects between two variants. Each builder notes the
 * vertex count, appends its pieces to the shared mesh, then passes that count to bindNewPieces
 * with a rule that turns a height into a binding. That count must be taken before the first piece
 * of a group, and the group bound before pieces of another body part are added.
 */
#include "render/models/garment_details.h"

// Each group of pieces is appended and then bound in one pass by its rule (torso,
// one arm, one leg, the pelvis, one foot or one hand), so every new vertex gets one
// binding in vertex order. Left pieces come before right ones. Some thin slabs have a
// chamfer of half their depth or more; the slab primitive builds them as they stand.

#include <cmath>
#include <cstddef>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/avatar_piece_bindings.h"
#include "render/models/skinned_mesh_builder.h"
#include "world/item_kind.h"

namespace korvale {

using namespace detail;

namespace {

void addBox(MeshBuilder& mesh, uint32_t color, int kind, Vector3 centre, Vector3 size)
{
    mesh.addBox(color, kind, centre, size, MatrixIdentity());
}

// One radius serves both ends, so these tubes never taper.
void addCappedTube(MeshBuilder& mesh, uint32_t color, int kind, int sides, Vector3 from, Vector3 to, float radius)
{
    mesh.addTube(color, kind, sides, true, true, from, to, radius, radius);
}

// n capped four-sided tubes joining neighbouring points of a horizontal ellipse.
void addTubeRing(MeshBuilder& mesh, uint32_t color, int kind, int n, Vector3 centre, float rx, float rz,
                 float radius)
{
    const float fn = static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
        // The last segment ends at angle 2 pi instead of wrapping its index, which brings it back
        // to the start. With n = 12 each tube spans 30 degrees and k = 11 runs from 330 to 360.
        // For n = 0 the loop adds nothing and the division is not reached.
        const float a0 = static_cast<float>(k) * twoPi / fn;
        const float a1 = static_cast<float>(k + 1) * twoPi / fn;
        addCappedTube(mesh, color, kind, 4, {centre.x + std::cos(a0) * rx, centre.y, centre.z + std::sin(a0) * rz},
                      {centre.x + std::cos(a1) * rx, centre.y, centre.z + std::sin(a1) * rz}, radius);
    }
}

// Binds in three groups: everything on the chest by height along the torso, then each cuff on its
// own arm.
void addTopDetails(SkinnedMeshBuilder& builder, bool jacket)
{
    MeshBuilder& mesh = builder.mesh;
    const std::size_t first = mesh.vertices.size();
    const uint32_t pocketColor = jacket ? packColor(101, 93, 69) : packColor(118, 135, 128);
    const uint32_t flapColor = jacket ? packColor(118, 106, 78) : packColor(135, 151, 144);
    for (const float x : {-0.101f, 0.101f}) {
        mesh.addChamferedSlab(pocketColor, kindValue(MaterialKind::Fabric), {x, 1.277f, -0.113f},
                              {0.085f, 0.096f, 0.018f}, 0.01f);
        // Pocket, flap and button are centred at z = -0.113, -0.125 and -0.131. The front of the
        // body is toward -z, so each stands out from the one beneath it.
        addBox(mesh, flapColor, kindValue(MaterialKind::Fabric), {x, 1.319f, -0.125f}, {0.09f, 0.015f, 0.009f});
        addBox(mesh, packColor(77, 76, 64), kindValue(MaterialKind::Skin), {x, 1.311f, -0.131f},
               {0.006f, 0.006f, 0.003f});
    }
    addBox(mesh, jacket ? packColor(75, 70, 54) : packColor(105, 123, 116), kindValue(MaterialKind::Fabric),
           {0.0f, 1.184f, -0.126f}, {0.015f, 0.399f, 0.006f});
    // Six buttons 0.061 apart, centred 0.006 in front of the placket so that they show on it.
    for (const float y : {1.015f, 1.076f, 1.137f, 1.198f, 1.259f, 1.32f}) {
        addBox(mesh, packColor(174, 165, 136), kindValue(MaterialKind::Skin), {0.0f, y, -0.132f},
               {0.005f, 0.006f, 0.003f});
    }
    const uint32_t collarColor = jacket ? packColor(149, 132, 95) : packColor(170, 181, 167);
    for (const float side : {-1.0f, 1.0f}) {
        // A collar point is a single triangle without thickness, so its corner order alone decides
        // which way it faces.
        const Vector3 a{side * 0.018f, 1.449f, -0.048f};
        const Vector3 b{side * 0.082f, 1.424f, -0.084f};
        const Vector3 c{side * 0.06f, 1.367f, -0.119f};
        // Mirrored for the left, with its corners reversed so that it faces out too.
        if (side < 0.0f) {
            mesh.addTriangle(collarColor, kindValue(MaterialKind::Fabric), c, b, a);
        } else {
            mesh.addTriangle(collarColor, kindValue(MaterialKind::Fabric), a, b, c);
        }
        // The lower pockets belong to the jacket alone. They are added before the torso binding
        // below and so move with the chest pockets.
        if (jacket) {
            mesh.addChamferedSlab(pocketColor, kindValue(MaterialKind::Fabric), {side * 0.09f, 1.045f, -0.112f},
                                  {0.078f, 0.06f, 0.016f}, 0.009f);
        }
    }
    // Must run before the first cuff is appended, or the cuffs would be bound to the torso instead
    // of the arms.
    bindNewPieces(builder, first, torsoBinding);

    // The shirt's cuffs close its short sleeves, the jacket's sit at the wrists.
    const uint32_t cuffColor = jacket ? packColor(161, 143, 105) : packColor(179, 190, 171);
    const float cuffRadius = jacket ? 0.037f : 0.059f;
    // The resting arm slopes outward as it goes down, so the lower cuff also lies further out: x =
    // 0.266 at y = 1.183, but x = 0.312 at y = 0.856.
    const float cuffX = jacket ? 0.312f : 0.266f;
    const float cuffY = jacket ? 0.856f : 1.183f;
    for (const int side : {-1, 1}) {
        const std::size_t cuffFirst = mesh.vertices.size();
        addTubeRing(mesh, cuffColor, kindValue(MaterialKind::Fabric), 12,
                    {static_cast<float>(side) * cuffX, cuffY, 0.0f}, cuffRadius, cuffRadius, 0.0014f);
        // bindNewPieces hands its rule only a height, so the lambda carries the side along. That
        // is why each cuff needs its own start index and its own call.
        bindNewPieces(builder, cuffFirst, [side](float y) { return armBinding(side, y); });
    }
}

// Binds each leg's pieces by height along that leg, then the belt and buckle as one rigid group.
void addBottomDetails(SkinnedMeshBuilder& builder, bool trousers)
{
    MeshBuilder& mesh = builder.mesh;
    const uint32_t pocketColor = trousers ? packColor(76, 91, 86) : packColor(133, 114, 77);
    const uint32_t flapColor = trousers ? packColor(90, 106, 100) : packColor(153, 133, 91);
    for (const int side : {-1, 1}) {
        const float s = static_cast<float>(side);
        const std::size_t first = mesh.vertices.size();
        // Thin in x (0.025) and wide in z (0.109), because the pocket lies on the outer side of
        // the leg rather than the front. The flap sits further out still, at x = 0.181 against
        // 0.17.
        mesh.addChamferedSlab(pocketColor, kindValue(MaterialKind::Fabric), {s * 0.17f, 0.667f, 0.008f},
                              {0.025f, 0.124f, 0.109f}, 0.012f);
        addBox(mesh, flapColor, kindValue(MaterialKind::Fabric), {s * 0.181f, 0.72f, 0.008f}, {0.007f, 0.018f, 0.11f});
        if (trousers) {
            const float x = s * 0.095f;
            const uint32_t patch = packColor(74, 87, 82);
            // Two triangles sharing a diagonal form a patch 0.072 wide at the top and 0.08 at the
            // bottom. The side only shifts its centre x and does not mirror the corners, so one
            // corner order works for both legs, unlike the collar points.
            mesh.addTriangle(patch, kindValue(MaterialKind::Fabric), {x - 0.036f, 0.526f, -0.059f},
                             {x + 0.036f, 0.526f, -0.059f}, {x + 0.04f, 0.447f, -0.042f});
            mesh.addTriangle(patch, kindValue(MaterialKind::Fabric), {x - 0.036f, 0.526f, -0.059f},
                             {x + 0.04f, 0.447f, -0.042f}, {x - 0.04f, 0.447f, -0.042f});
        }
        bindNewPieces(builder, first, [side](float y) { return legBinding(side, y); });
    }
    const std::size_t first = mesh.vertices.size();
    // The belt's centre line reaches z = -0.105 at the front. The buckle at -0.115 and its darker
    // inner plate at -0.119 are placed ahead of it in that order.
    addTubeRing(mesh, packColor(79, 63, 41), kindValue(MaterialKind::Fabric), 16, {0.0f, 0.936f, 0.0f}, 0.143f, 0.105f,
                0.008f);
    mesh.addChamferedSlab(packColor(162, 148, 113), kindValue(MaterialKind::Skin), {0.0f, 0.936f, -0.115f},
                          {0.037f, 0.026f, 0.006f}, 0.003f);
    addBox(mesh, packColor(73, 60, 44), kindValue(MaterialKind::Skin), {0.0f, 0.936f, -0.119f},
           {0.024f, 0.014f, 0.002f});
    // This rule ignores the height, so the belt keeps its shape and follows joint 0 as a whole.
    bindNewPieces(builder, first, [](float) { return rigidBinding(0); });
}

// Both variants leave their pieces in one group per foot, which the shared binding at the end of
// the loop covers.
void addFootwearDetails(SkinnedMeshBuilder& builder, bool boots)
{
    MeshBuilder& mesh = builder.mesh;
    for (const int side : {-1, 1}) {
        const float x = static_cast<float>(side) * 0.095f;
        const std::size_t first = mesh.vertices.size();
        if (boots) {
            addBox(mesh, packColor(62, 50, 37), kindValue(MaterialKind::Fabric), {x, 0.127f, -0.035f},
                   {0.04f, 0.096f, 0.008f});
            // Each lace climbs 0.008 from -x to +x on both feet; the slant is not mirrored. They
            // lie at z = -0.043, in front of the tongue's centre at -0.035.
            for (const float y1 : {0.096f, 0.115f, 0.134f, 0.153f}) {
                addCappedTube(mesh, packColor(166, 147, 108), kindValue(MaterialKind::Fabric), 4,
                              {x - 0.017f, y1, -0.043f}, {x + 0.017f, y1 + 0.008f, -0.043f}, 0.0023f);
            }
            // Five rows 0.045 apart with a stud on either side of the foot's centre line, ten to a
            // boot.
            for (const float z : {-0.145f, -0.1f, -0.055f, -0.01f, 0.035f}) {
                addBox(mesh, packColor(29, 28, 24), kindValue(MaterialKind::Rubber), {x - 0.05f, 0.018f, z},
                       {0.016f, 0.016f, 0.02f});
                addBox(mesh, packColor(29, 28, 24), kindValue(MaterialKind::Rubber), {x + 0.05f, 0.018f, z},
                       {0.016f, 0.016f, 0.02f});
            }
        } else {
            mesh.addChamferedSlab(packColor(66, 51, 34), kindValue(MaterialKind::Rubber), {x, 0.016f, -0.046f},
                                  {0.114f, 0.023f, 0.272f}, 0.027f);
            const uint32_t strap = packColor(104, 75, 44);
            // Both halves of a strap end at the same point above the foot, which makes an arch of
            // two straight tubes. The ankle strap is built the same way.
            const Vector3 toeTop{x, 0.086f, -0.087f};
            addCappedTube(mesh, strap, kindValue(MaterialKind::Fabric), 6, {x - 0.048f, 0.035f, -0.099f}, toeTop,
                          0.011f);
            addCappedTube(mesh, strap, kindValue(MaterialKind::Fabric), 6, toeTop, {x + 0.048f, 0.035f, -0.099f},
                          0.011f);
            const Vector3 ankleTop{x, 0.127f, 0.039f};
            addCappedTube(mesh, strap, kindValue(MaterialKind::Fabric), 6, {x - 0.043f, 0.042f, 0.025f}, ankleTop,
                          0.008f);
            addCappedTube(mesh, strap, kindValue(MaterialKind::Fabric), 6, ankleTop, {x + 0.043f, 0.042f, 0.025f},
                          0.008f);
            // On the +x side of both feet.
            addBox(mesh, packColor(147, 140, 113), kindValue(MaterialKind::Skin), {x + 0.045f, 0.085f, 0.03f},
                   {0.008f, 0.021f, 0.015f});
        }
        // Joint 15 is the left foot and 18 the right. Everything on the foot is rigid to that
        // joint, so soles and laces do not bend.
        const int32_t foot = side < 0 ? 15 : 18;
        bindNewPieces(builder, first, [foot](float) { return rigidBinding(foot); });
    }
}

void addGloveDetails(SkinnedMeshBuilder& builder, bool fingerless)
{
    MeshBuilder& mesh = builder.mesh;
    const uint32_t tabColor = fingerless ? packColor(137, 129, 100) : packColor(157, 129, 88);
    for (const int side : {-1, 1}) {
        const float x = static_cast<float>(side) * 0.333f;
        const std::size_t first = mesh.vertices.size();
        addBox(mesh, tabColor, kindValue(MaterialKind::Fabric), {x, 0.812f, -0.001f}, {0.004f, 0.012f, 0.045f});
        // Three parallel seams 0.015 apart, each running from y = 0.798 down to 0.766.
        for (const float z : {-0.015f, 0.0f, 0.015f}) {
            addCappedTube(mesh, packColor(163, 149, 117), kindValue(MaterialKind::Fabric), 4, {x, 0.798f, z},
                          {x, 0.766f, z}, 0.0012f);
        }
        // These are the joints that handBinding uses for avatar skin at or below 0.815, so the
        // seams move with the hand under them.
        const int32_t hand = side < 0 ? 8 : 12;
        bindNewPieces(builder, first, [hand](float) { return rigidBinding(hand); });
    }
}

}  // namespace

// Garments that share a builder share a case. The flag is true for the second kind listed in the
// first three pairs, but for the first one, the fingerless gloves, in the last; keep this in mind
// when reordering cases.
void addGarmentDetails(SkinnedMeshBuilder& builder, int32_t kind)
{
    switch (kind) {
    case kindValue(ItemKind::WorkShirt):
    case kindValue(ItemKind::FieldJacket):
        addTopDetails(builder, kind == kindValue(ItemKind::FieldJacket));
        break;
    case kindValue(ItemKind::CargoShorts):
    case kindValue(ItemKind::WorkTrousers):
        addBottomDetails(builder, kind == kindValue(ItemKind::WorkTrousers));
        break;
    case kindValue(ItemKind::Sandals):
    case kindValue(ItemKind::WorkBoots):
        addFootwearDetails(builder, kind == kindValue(ItemKind::WorkBoots));
        break;
    case kindValue(ItemKind::FingerlessGloves):
    case kindValue(ItemKind::WorkGloves):
        addGloveDetails(builder, kind == kindValue(ItemKind::FingerlessGloves));
        break;
    default:
        break;
    }
}

}  // namespace korvale
