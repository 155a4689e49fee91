/*
 * Checks the meshes that worn items add to a skinned builder, both into an empty one and into one
 * that already holds triangles. Headwear, goggles and scarf are appended, while garments first
 * strip the skin triangles and then leave just the cloth of a clothed body. Vertices and joint
 * bindings are parallel arrays, so the tests follow both through every change. Heights, colours
 * and joint numbers then show that each piece sits on the right part of the body.
 */
#include "render/models/worn_item_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/models/avatar_body_mesh.h"
#include "render/models/skinned_mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

// A builder already holding one skin and one cloth triangle, bound to the chest.
SkinnedMeshBuilder prefilled()
{
    SkinnedMeshBuilder builder;
    builder.mesh.addTriangle(packColor(184, 139, 109), 14, {0, 1, 0}, {1, 1, 0}, {0, 2, 0});
    builder.mesh.addTriangle(packColor(1, 2, 3), 15, {0, 1, 1}, {1, 1, 1}, {0, 2, 1});
    // One binding per vertex, six for the two triangles, as the mesh and its bindings are matched
    // by index.
    builder.bindings.assign(6, SkinBinding{2, 2, 0.0f, 0.0f});
    // Makes the cloth triangle's bindings differ from the skin's, so
    // ShellCallKeepsOnlyNonSkinTriangles would notice vertices being moved without their bindings.
    builder.bindings[3].weight = 0.25f;
    // A triangle is skin or not by its first corner.
    builder.mesh.vertices[1].materialKind = materialValue(MaterialKind::AvatarCloth);
    // The opposite mix to the skin triangle: a cloth first corner with a skin second one. Code
    // that looked at any other corner, or at each vertex alone, would keep or drop the wrong data.
    builder.mesh.vertices[4].materialKind = materialValue(MaterialKind::Skin);
    return builder;
}

SkinnedMeshBuilder itemAlone(int32_t kind)
{
    SkinnedMeshBuilder builder;
    addWornItemMesh(builder, kind);
    return builder;
}

int countColor(const SkinnedMeshBuilder& b, uint32_t color)
{
    return static_cast<int>(std::count_if(b.mesh.vertices.begin(), b.mesh.vertices.end(),
                                          [color](const MeshVertex& v) { return v.color == color; }));
}

// The size check comes first because callers index bindings by vertex. A failed ASSERT in a helper
// returns from the helper and not from the test that called it.
void expectBoundAndNoBuildKind(const SkinnedMeshBuilder& b)
{
    ASSERT_EQ(b.bindings.size(), b.mesh.vertices.size());
    for (const MeshVertex& v : b.mesh.vertices) {
        ASSERT_NE(v.materialKind, 5.0f);
    }
}

TEST(WornItemMesh, OtherKindsLeaveTheBuilderUnchanged)
{
    // Includes 0, a negative value and kinds on both sides of the handled ones, 28 and 41 among
    // them, to catch a range check that is off by one.
    for (const int32_t kind : {0, 35, 36, 37, 38, 1, 28, 41, -1}) {
        SCOPED_TRACE(kind);
        SkinnedMeshBuilder builder = prefilled();
        addWornItemMesh(builder, kind);
        const SkinnedMeshBuilder before = prefilled();
        EXPECT_EQ(builder.mesh.vertices, before.mesh.vertices);
        EXPECT_EQ(builder.bindings, before.bindings);
    }
}

TEST(WornItemMesh, HeadwearPiecesAreClothRigidToTheHead)
{
    // The expected sums are 128 + 128 + 32 + 48 = 336 triangles for the cap and 128 + 160 + 256 =
    // 544 for the hat.
    struct Case { const char* name; int32_t kind; uint32_t crown; std::size_t triangles; };
    const Case cases[] = {
        // crown 128, visor 16 x 4 x 2, badge 32, two 6-sided capped seams
        {"canvas cap", 29, packColor(76, 99, 96), 128 + 128 + 32 + 2 * 24},
        // crown 128, brim 20 x 4 x 2, band of 16 four-sided capped tubes
        {"wide-brim hat", 30, packColor(158, 132, 85), 128 + 160 + 16 * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedMeshBuilder builder = prefilled();
        addWornItemMesh(builder, c.kind);
        expectBoundAndNoBuildKind(builder);
        // The 2 are the prefilled triangles, which headwear must leave in place, skin included.
        EXPECT_EQ(testing::triangleCount(builder.mesh), 2 + c.triangles);
        const SkinnedMeshBuilder before = prefilled();
        EXPECT_TRUE(std::equal(before.bindings.begin(), before.bindings.end(), builder.bindings.begin()));
        for (std::size_t i = 6; i < builder.mesh.vertices.size(); ++i) {
            EXPECT_EQ(builder.mesh.vertices[i].materialKind, 15.0f);
            // Both joints are 4 with zero weight, so the piece moves rigidly with that joint and
            // doesn't bend at the neck.
            EXPECT_EQ(builder.bindings[i], (SkinBinding{4, 4, 0.0f, 0.0f}));
        }
        // The crown: 128 lofted triangles over the head, up to 1.768 m.
        float top = 0.0f;
        // Relies on the crown being added first: its 384 vertices directly follow the 6 prefilled
        // ones.
        for (std::size_t i = 6; i < 6 + 128 * 3; ++i) {
            const MeshVertex& v = builder.mesh.vertices[i];
            top = std::max(top, v.position.y);
            EXPECT_GE(v.position.y, 1.66f);
        }
        EXPECT_FLOAT_EQ(top, 1.768f);
        EXPECT_EQ(builder.mesh.vertices[6].color, c.crown);
    }
    const SkinnedMeshBuilder cap = itemAlone(29);
    EXPECT_EQ(countColor(cap, packColor(168, 161, 133)), 32 * 3);  // the badge
    EXPECT_EQ(countColor(cap, packColor(140, 149, 126)), 48 * 3);  // the seams
    const SkinnedMeshBuilder hat = itemAlone(30);
    EXPECT_EQ(countColor(hat, packColor(87, 66, 42)), 256 * 3);  // the band
}

TEST(WornItemMesh, GogglesAreHardButForTheStrap)
{
    const SkinnedMeshBuilder goggles = itemAlone(39);
    expectBoundAndNoBuildKind(goggles);
    const uint32_t strap = packColor(56, 51, 40);
    int strapVertices = 0;
    for (std::size_t i = 0; i < goggles.mesh.vertices.size(); ++i) {
        const MeshVertex& v = goggles.mesh.vertices[i];
        // The strap's colour is what separates cloth (15) from the hard parts (14), so changing
        // that colour in the builder has to be repeated here.
        EXPECT_EQ(v.materialKind, v.color == strap ? 15.0f : 14.0f);
        strapVertices += v.color == strap ? 1 : 0;
        EXPECT_EQ(goggles.bindings[i], (SkinBinding{4, 4, 0.0f, 0.0f}));
    }
    // 256 triangles of three vertices each, or 768.
    EXPECT_EQ(strapVertices, 16 * 16 * 3);
    // Two housings, two lenses and two glints per eye side, lenses ahead of housings.
    EXPECT_EQ(countColor(goggles, packColor(73, 63, 45)), 2 * 120 * 3);
    EXPECT_EQ(countColor(goggles, packColor(104, 146, 142)), 2 * 120 * 3);
    EXPECT_EQ(countColor(goggles, packColor(196, 215, 189)), 2 * 24 * 3);
    EXPECT_EQ(countColor(goggles, packColor(78, 72, 53)), 32 * 3);
}

TEST(WornItemMesh, ScarfFollowsNeckAndChest)
{
    const SkinnedMeshBuilder scarf = itemAlone(40);
    expectBoundAndNoBuildKind(scarf);
    EXPECT_EQ(testing::triangleCount(scarf.mesh), 96u + 32u);
    struct Row { float y; int32_t a, b; float weight; };
    // Samples three heights. Between 1.414 and 1.471 the weight of the pair 2, 3 rises from 0 to
    // 0.911, while the hanging part at 1.179 blends the pair 1, 2. A scarf bound rigidly to one
    // joint would fail at two of the rows.
    const Row rows[] = {{1.414f, 2, 3, 0.0f}, {1.471f, 2, 3, 0.911f}, {1.179f, 1, 2, 0.474f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        int seen = 0;
        for (std::size_t i = 0; i < scarf.mesh.vertices.size(); ++i) {
            if (std::fabs(scarf.mesh.vertices[i].position.y - row.y) > 1e-5f) {
                continue;
            }
            ++seen;
            EXPECT_EQ(scarf.bindings[i].jointA, row.a);
            EXPECT_EQ(scarf.bindings[i].jointB, row.b);
            EXPECT_NEAR(scarf.bindings[i].weight, row.weight, 0.001f);
            EXPECT_EQ(scarf.mesh.vertices[i].materialKind, 15.0f);
        }
        // Without this a scarf with no vertices at a given height would pass, because the loop
        // would have checked nothing.
        EXPECT_GT(seen, 0);
    }
}

TEST(WornItemMesh, ShellCallKeepsOnlyNonSkinTriangles)
{
    for (const int32_t kind : {kindValue(ItemKind::WorkShirt), kindValue(ItemKind::FieldJacket),
                               kindValue(ItemKind::CargoShorts), kindValue(ItemKind::WorkTrousers)}) {
        SCOPED_TRACE(kind);
        SkinnedMeshBuilder builder = prefilled();
        addWornItemMesh(builder, kind);
        expectBoundAndNoBuildKind(builder);
        // The cloth triangle that was there stays first; the skin one is gone.
        const SkinnedMeshBuilder before = prefilled();
        ASSERT_GT(builder.mesh.vertices.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            // The skin triangle held indices 0 to 2, so the cloth vertices move from 3 + k to k,
            // and their bindings with them.
            EXPECT_EQ(builder.mesh.vertices[k], before.mesh.vertices[3 + k]);
            EXPECT_EQ(builder.bindings[k], before.bindings[3 + k]);
        }
        // Steps by whole triangles and reads the first corner, as later corners may carry the
        // other material.
        for (std::size_t t = 0; t < builder.mesh.vertices.size(); t += 3) {
            EXPECT_NE(builder.mesh.vertices[t].materialKind, 14.0f);
        }
        // It equals the cloth of a body wearing only that garment.
        std::array<int32_t, clothingSlotCount> clothing{};
        // Depends on the enum order: shirt and jacket come no later than FieldJacket, shorts and
        // trousers after it. The flag picks the clothing slot, 1 or 2, and the half of the body to
        // build.
        const bool upper = kind <= kindValue(ItemKind::FieldJacket);
        clothing[upper ? 1 : 2] = kind;
        SkinnedMeshBuilder body, head;
        buildAvatarBodyMesh(body, head, clothing, upper, !upper);
        std::size_t cloth = 0;
        for (std::size_t t = 0; t < body.mesh.vertices.size(); t += 3) {
            // Adds three vertices per triangle whose first corner isn't skin, the same rule the
            // shell call filters by.
            cloth += body.mesh.vertices[t].materialKind != materialValue(MaterialKind::Skin) ? 3 : 0;
        }
        // The 3 are the cloth vertices that were in the builder before the call.
        EXPECT_EQ(builder.mesh.vertices.size(), 3 + cloth);
    }
}

// Ignores the weight, so a joint named in a binding counts even when its influence is zero. That
// makes the EXPECT_FALSE on hands and legs stricter.
bool anyJoint(const SkinBinding& b, std::initializer_list<int32_t> joints)
{
    return std::find(joints.begin(), joints.end(), b.jointA) != joints.end() ||
           std::find(joints.begin(), joints.end(), b.jointB) != joints.end();
}

TEST(WornItemMesh, ShellsCoverTheirOwnPartOfTheBody)
{
    const SkinnedMeshBuilder shirt = itemAlone(31);
    ASSERT_GT(shirt.mesh.vertices.size(), 0u);
    // Starts above any height on the body, so the first vertex replaces it.
    float shirtLow = 9.0f;
    for (std::size_t i = 0; i < shirt.mesh.vertices.size(); ++i) {
        const MeshVertex& v = shirt.mesh.vertices[i];
        const SkinBinding& b = shirt.bindings[i];
        shirtLow = std::min(shirtLow, v.position.y);
        // Limits the check to vertices bound to an arm joint; the torso part of the shirt may
        // reach lower, down to the hem.
        if (anyJoint(b, {6, 7, 8, 10, 11, 12})) {
            EXPECT_GE(v.position.y, 1.175f - 1e-6f) << "sleeve below its end at " << i;
        }
        EXPECT_FALSE(anyJoint(b, {8, 12, 13, 14, 15, 16, 17, 18})) << "hand or leg at " << i;
        EXPECT_EQ(v.color, packColor(135, 151, 144));
    }
    EXPECT_GE(shirtLow, 0.946f - 1e-6f);  // the hem: torso ring 0, nothing of the hips
    const SkinnedMeshBuilder jacket = itemAlone(32);
    float jacketLow = 9.0f;
    for (const MeshVertex& v : jacket.mesh.vertices) {
        // Looks only at vertices more than 0.25 m from the middle, so that the low point found is
        // the sleeve's and not the jacket's hem.
        if (std::fabs(v.position.x) > 0.25f) {
            jacketLow = std::min(jacketLow, v.position.y);
        }
    }
    EXPECT_FLOAT_EQ(jacketLow, 0.835f);  // full sleeves to the wrist
    const SkinnedMeshBuilder trousers = itemAlone(34);
    float trousersLow = 9.0f, trousersHigh = 0.0f;
    for (const MeshVertex& v : trousers.mesh.vertices) {
        trousersLow = std::min(trousersLow, v.position.y);
        trousersHigh = std::max(trousersHigh, v.position.y);
    }
    EXPECT_FLOAT_EQ(trousersLow, 0.1f);
    // The same height as the lowest the shirt may reach, so shirt and trousers meet at the waist
    // without the shirt covering the hips.
    EXPECT_FLOAT_EQ(trousersHigh, 0.946f);
    const SkinnedMeshBuilder shorts = itemAlone(33);
    float shortsLow = 9.0f;
    for (const MeshVertex& v : shorts.mesh.vertices) {
        shortsLow = std::min(shortsLow, v.position.y);
    }
    // Shorts stop at 0.535 where trousers go on to 0.1, which tells the two leg garments apart.
    EXPECT_FLOAT_EQ(shortsLow, 0.535f);
}

}  // namespace
}  // namespace korvale
