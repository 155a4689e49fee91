#include "render/models/avatar_head.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/models/skinned_mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

constexpr std::size_t headLoftVertices = 256 * 3;
constexpr std::size_t faceVertices = (458 - 256) * 3;
constexpr uint32_t templeColor = packColor(62, 45, 34);

SkinnedMeshBuilder headWearing(int32_t headwear)
{
    CharacterState state;
    state.clothing[0] = headwear;
    SkinnedMeshBuilder head;
    addAvatarHead(head, state);
    return head;
}

TEST(AvatarHead, HairOnlyWithoutHeadwear)
{
    struct Case { const char* name; int32_t headwear; std::size_t triangles; };
    const Case cases[] = {{"bare head", 0, 458 + 132}, {"canvas cap", 29, 458}, {"wide-brim hat", 30, 458}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkinnedMeshBuilder head = headWearing(c.headwear);
        EXPECT_EQ(testing::triangleCount(head.mesh), c.triangles);
        ASSERT_EQ(head.bindings.size(), head.mesh.vertices.size());
        int cloth = 0, temple = 0;
        for (const MeshVertex& v : head.mesh.vertices) {
            EXPECT_TRUE(v.materialKind == materialValue(MaterialKind::Skin)
                        || v.materialKind == materialValue(MaterialKind::AvatarCloth))
                << v.materialKind;
            cloth += v.materialKind == materialValue(MaterialKind::AvatarCloth) ? 1 : 0;
            temple += v.color == templeColor ? 1 : 0;
        }
        const bool hair = c.headwear == 0;
        EXPECT_EQ(cloth, hair ? 132 * 3 : 0);
        EXPECT_EQ(temple, hair ? 4 * 3 : 0);
    }
}

TEST(AvatarHead, LoftBlendsNeckAndHeadAndTheRestFollowsTheHead)
{
    const SkinnedMeshBuilder head = headWearing(0);
    int ringZero = 0;
    for (std::size_t i = 0; i < headLoftVertices; ++i) {
        const MeshVertex& v = head.mesh.vertices[i];
        const SkinBinding& b = head.bindings[i];
        EXPECT_EQ(b.jointA, 3);
        EXPECT_EQ(b.jointB, 4);
        EXPECT_EQ(b.blend, 0.0f);
        if (v.position.y == 1.515f) {
            ++ringZero;
            EXPECT_NEAR(b.weight, 0.556f, 0.001f);
        } else {
            EXPECT_GE(v.position.y, 1.535f);
            EXPECT_EQ(b.weight, 1.0f);
        }
    }
    EXPECT_EQ(ringZero, 16 * 3);  // three corners of the lowest band's quads per segment
    for (std::size_t i = headLoftVertices; i < head.bindings.size(); ++i) {
        EXPECT_EQ(head.bindings[i], (SkinBinding{4, 4, 0.0f, 0.0f})) << i;
    }
}

TEST(AvatarHead, FaceSitsInFrontAndEarsAtTheSides)
{
    const SkinnedMeshBuilder head = headWearing(29);
    const auto& v = head.mesh.vertices;
    // After the loft: the crown cap (16 triangles), then per side the eye (34), brow and
    // lid crease (2 x 20) and ear (8), then nose, nostrils and lips (22).
    std::size_t at = headLoftVertices + 16 * 3;
    for (const float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        for (std::size_t i = at; i < at + (34 + 40) * 3; ++i) {
            EXPECT_GE(v[i].position.z, -0.118f - 0.003f);  // tubes reach a radius beyond their axes
            EXPECT_LE(v[i].position.z, -0.085f + 0.003f);
            EXPECT_GT(v[i].position.x * side, 0.0f);
            EXPECT_NEAR(v[i].position.y, 1.62f, 0.02f);
        }
        // The flat eye fans face the viewer in front (-z).
        for (std::size_t i = at; i < at + 34 * 3; ++i) {
            EXPECT_LT(v[i].normal.z, -0.99f) << i;
        }
        at += (34 + 40) * 3;
        for (std::size_t i = at; i < at + 8 * 3; ++i) {
            EXPECT_GE(std::fabs(v[i].position.x), 0.077f - 1e-6f);
            EXPECT_LE(std::fabs(v[i].position.x), 0.098f + 1e-6f);
            EXPECT_GT(v[i].position.x * side, 0.0f);
            EXPECT_GE(v[i].position.z, -0.001f - 1e-6f);
            EXPECT_LE(v[i].position.z, 0.027f + 1e-6f);
        }
        at += 8 * 3;
    }
    for (std::size_t i = at; i < v.size(); ++i) {
        EXPECT_GE(v[i].position.z, -0.118f);
        EXPECT_LE(v[i].position.z, -0.085f);
        EXPECT_LT(v[i].normal.z, 0.0f) << i;
    }
    EXPECT_EQ(v.size(), headLoftVertices + faceVertices);
    // The right flank of the nose is the lighter one.
    const std::size_t nose = headLoftVertices + faceVertices - 22 * 3;
    EXPECT_EQ(v[nose].color, packColor(184, 139, 109));
    EXPECT_EQ(v[nose + 3].color, packColor(192, 146, 114));
    EXPECT_EQ(v[nose + 6].color, packColor(176, 124, 99));
}

TEST(AvatarHead, HeadIsClosedAndOutwardAndItsFaceIsFlattened)
{
    const SkinnedMeshBuilder head = headWearing(30);
    MeshBuilder skull;
    skull.vertices.assign(head.mesh.vertices.begin(), head.mesh.vertices.begin() + (256 + 16) * 3);
    EXPECT_EQ(testing::normalFaults(skull), "");
    // Open only at the neck: a point inside the skull is wrapped by about half a turn's
    // worth less than a closed surface, a point outside by nothing.
    EXPECT_GT(testing::windingNumber(skull, {0.0, 1.66, 0.01}), 0.8);
    EXPECT_NEAR(testing::windingNumber(skull, {0.0, 1.66, 0.3}), 0.0, 0.01);
    // The face plane: at eye height the front of the loft is flat, not round.
    float frontMin = 1.0f, frontMax = -1.0f;
    for (std::size_t i = 0; i < headLoftVertices; ++i) {
        const MeshVertex& p = head.mesh.vertices[i];
        if (p.position.y == 1.617f && std::fabs(p.position.x) < 0.04f && p.position.z < 0.0f) {
            frontMin = std::min(frontMin, p.position.z);
            frontMax = std::max(frontMax, p.position.z);
        }
    }
    EXPECT_LT(frontMax - frontMin, 0.004f);  // 7 mm on the unmoulded ellipse
}

}  // namespace
}  // namespace korvale
