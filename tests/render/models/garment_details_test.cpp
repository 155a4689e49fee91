/*
 * Checks the small pieces addGarmentDetails appends to a skinned mesh for item kinds 31 to 38, and
 * the joints they are bound to. Mesh vertices and bindings are parallel lists, so one index reads
 * a vertex and its binding, and each must grow with the other. Pieces are found by colour through
 * withColor and boxCentres, which makes the colours part of what is tested. Negative x is the left
 * side of the body, and that sign decides which joints are expected.
 */
#include "render/models/garment_details.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "render/models/skinned_mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

// The builder starts empty, so the vertices in the result are all details and their indices begin
// at 0.
SkinnedMeshBuilder detailsOf(int32_t kind)
{
    SkinnedMeshBuilder builder;
    addGarmentDetails(builder, kind);
    return builder;
}

// Vertices of one colour.
std::vector<std::size_t> withColor(const SkinnedMeshBuilder& b, uint32_t color)
{
    // Indices come out in ascending order, which keeps the vertices of one box together for
    // boxCentres.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < b.mesh.vertices.size(); ++i) {
        if (b.mesh.vertices[i].color == color) {
            out.push_back(i);
        }
    }
    return out;
}

// Box centres of a colour: every addBox gives 36 consecutive vertices.
std::vector<Vector3> boxCentres(const SkinnedMeshBuilder& b, uint32_t color)
{
    const std::vector<std::size_t> at = withColor(b, color);
    std::vector<Vector3> centres;
    // Cuts the list into runs of 36, so the colour must be used by boxes alone: another shape in
    // that colour would shift the runs. An incomplete run at the end is left out.
    for (std::size_t k = 0; k + 36 <= at.size(); k += 36) {
        // The bounds start inside out, at 9 and -9, so the first vertex replaces both. This needs
        // coordinates between -9 and 9.
        Vector3 low{9, 9, 9}, high{-9, -9, -9};
        for (std::size_t i = k; i < k + 36; ++i) {
            const Vector3 p = b.mesh.vertices[at[i]].position;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        centres.push_back({(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2});
    }
    return centres;
}

TEST(GarmentDetails, OtherKindsChangeNothing)
{
    // 30 and 39 sit directly outside the run 31 to 38 that gets details.
    for (const int32_t kind : {0, 29, 30, 39, 40, 30, 39, 1, -5, 1000}) {
        SCOPED_TRACE(kind);
        SkinnedMeshBuilder builder;
        // An existing triangle with its three bindings makes a change to earlier content visible,
        // not just an addition to it.
        builder.mesh.addTriangle(packColor(1, 2, 3), 5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        builder.bindings.assign(3, SkinBinding{1, 2, 0.5f, 0.0f});
        const SkinnedMeshBuilder before = builder;
        addGarmentDetails(builder, kind);
        EXPECT_EQ(builder.mesh.vertices, before.mesh.vertices);
        EXPECT_EQ(builder.bindings, before.bindings);
    }
}

TEST(GarmentDetails, EveryPieceIsBoundAndCarriesItsFinishedKind)
{
    // Colours that are hard parts (kind 14) or soles (kind 4); every other piece is cloth.
    const std::map<uint32_t, float> hard = {
        {packColor(77, 76, 64), 14.0f},    {packColor(174, 165, 136), 14.0f}, {packColor(162, 148, 113), 14.0f},
        {packColor(73, 60, 44), 14.0f},    {packColor(147, 140, 113), 14.0f}, {packColor(66, 51, 34), 4.0f},
        {packColor(29, 28, 24), 4.0f},
    };
    // Stepping through the numbers relies on the garment kinds being consecutive from WorkShirt to
    // WorkGloves.
    for (int32_t kind = kindValue(ItemKind::WorkShirt); kind <= kindValue(ItemKind::WorkGloves); ++kind) {
        SCOPED_TRACE(kind);
        SkinnedMeshBuilder builder;
        builder.mesh.addTriangle(packColor(1, 2, 3), 5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        builder.bindings.assign(3, SkinBinding{1, 2, 0.5f, 0.0f});
        addGarmentDetails(builder, kind);
        ASSERT_GT(builder.mesh.vertices.size(), 3u);
        // The loop below reads both lists with the same index, so a difference in length has to
        // stop the test here.
        ASSERT_EQ(builder.bindings.size(), builder.mesh.vertices.size());
        EXPECT_EQ(builder.mesh.vertices[0].materialKind, 5.0f);  // what was there stays as it was
        EXPECT_EQ(builder.bindings[0], (SkinBinding{1, 2, 0.5f, 0.0f}));
        // Starts at 3 to pass over the triangle put in beforehand, which is not a detail.
        for (std::size_t i = 3; i < builder.mesh.vertices.size(); ++i) {
            const MeshVertex& v = builder.mesh.vertices[i];
            const auto found = hard.find(v.color);
            // A colour missing from the table means cloth, kind 15. The sole colour (66, 51, 34)
            // is in it and gives 4.
            EXPECT_EQ(v.materialKind, found == hard.end() ? 15.0f : found->second) << i;
            const SkinBinding& b = builder.bindings[i];
            EXPECT_GE(b.weight, 0.0f);
            EXPECT_LE(b.weight, 1.0f);
            EXPECT_EQ(b.blend, 0.0f);
        }
    }
}

TEST(GarmentDetails, ShirtAndJacketFronts)
{
    const SkinnedMeshBuilder shirt = detailsOf(31);
    const SkinnedMeshBuilder jacket = detailsOf(32);
    // Pockets are chamfered slabs of 32 triangles: two on the shirt, four on the jacket.
    EXPECT_EQ(withColor(shirt, packColor(118, 135, 128)).size(), 2u * 32u * 3u);
    // Four slabs give 4 * 32 * 3 = 384 vertices, twice the number on the shirt.
    EXPECT_EQ(withColor(jacket, packColor(101, 93, 69)).size(), 4u * 32u * 3u);
    for (const SkinnedMeshBuilder* top : {&shirt, &jacket}) {
        const std::vector<Vector3> buttons = boxCentres(*top, packColor(174, 165, 136));
        ASSERT_EQ(buttons.size(), 6u);
        for (std::size_t k = 0; k < buttons.size(); ++k) {
            // The buttons are emitted from the bottom up: button 0 is at 1.015 and button 5 at
            // 1.015 + 5 * 0.061 = 1.32.
            EXPECT_NEAR(buttons[k].y, 1.015f + 0.061f * static_cast<float>(k), 1e-5f);
            EXPECT_NEAR(buttons[k].x, 0.0f, 1e-6f);
        }
        EXPECT_EQ(boxCentres(*top, packColor(77, 76, 64)).size(), 2u);  // pocket buttons
    }
    // Both collar points face the front.
    for (const SkinnedMeshBuilder* top : {&shirt, &jacket}) {
        int collars = 0;
        for (const MeshVertex& v : top->mesh.vertices) {
            // The first colour is the shirt's collar and the second the jacket's. Six vertices
            // make two triangles, one for each collar point.
            if (v.color == packColor(170, 181, 167) || v.color == packColor(149, 132, 95)) {
                ++collars;
                EXPECT_LT(v.normal.z, 0.0f);
            }
        }
        EXPECT_EQ(collars, 6);
    }
}

TEST(GarmentDetails, CuffsFollowTheirArms)
{
    struct Row { const char* name; int32_t kind; float y; int32_t leftA, leftB, rightA, rightB; float weight; };
    // The short sleeve ends where the weight is 0, while the jacket's wrist lies slightly along
    // the blend between its two joints.
    const Row rows[] = {
        {"shirt at the short sleeve", 31, 1.183f, 5, 6, 9, 10, 0.0f},
        {"jacket at the wrist", 32, 0.856f, 6, 8, 10, 12, 0.0615f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SkinnedMeshBuilder b = detailsOf(row.kind);
        int left = 0, right = 0;
        for (std::size_t i = 0; i < b.mesh.vertices.size(); ++i) {
            const Vector3 p = b.mesh.vertices[i].position;
            // The exact comparison works only while the builder stores precisely this float for
            // the cuff's height. The limit on x keeps out vertices at that height near the middle
            // of the body.
            if (p.y != row.y || std::fabs(p.x) < 0.2f) {
                continue;
            }
            const bool isLeft = p.x < 0.0f;
            (isLeft ? left : right)++;
            EXPECT_EQ(b.bindings[i].jointA, isLeft ? row.leftA : row.rightA);
            EXPECT_EQ(b.bindings[i].jointB, isLeft ? row.leftB : row.rightB);
            EXPECT_NEAR(b.bindings[i].weight, row.weight, 0.001f);
        }
        // If the height matched no vertex, the loop would check nothing, so both sides must have
        // been seen.
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
    }
}

TEST(GarmentDetails, ShortsAndTrousers)
{
    const uint32_t patch = packColor(74, 87, 82);
    EXPECT_EQ(withColor(detailsOf(33), patch).size(), 0u);
    EXPECT_EQ(withColor(detailsOf(34), patch).size(), 4u * 3u);
    for (const int32_t kind : {33, 34}) {
        SCOPED_TRACE(kind);
        const SkinnedMeshBuilder b = detailsOf(kind);
        std::size_t pelvis = 0;
        // These three colours make up the waist pieces, which follow joint 0 alone with no weight
        // towards another joint.
        for (const uint32_t color : {packColor(79, 63, 41), packColor(162, 148, 113), packColor(73, 60, 44)}) {
            const std::vector<std::size_t> at = withColor(b, color);
            EXPECT_GT(at.size(), 0u);
            for (const std::size_t i : at) {
                EXPECT_EQ(b.bindings[i], (SkinBinding{0, 0, 0.0f, 0.0f}));
            }
            pelvis += at.size();
        }
        // Every other vertex is on a leg: thigh and shin of its own side.
        std::size_t legs = 0;
        for (std::size_t i = 0; i < b.mesh.vertices.size(); ++i) {
            if (b.bindings[i].jointA == 0) {
                continue;
            }
            ++legs;
            EXPECT_EQ(b.bindings[i].jointA, b.mesh.vertices[i].position.x < 0.0f ? 13 : 16);
            EXPECT_EQ(b.bindings[i].jointB, b.mesh.vertices[i].position.x < 0.0f ? 14 : 17);
        }
        // The waist vertices were all found on joint 0 and the legs are counted from the other
        // joints. The sum therefore matches only if no other colour is bound to joint 0.
        EXPECT_EQ(pelvis + legs, b.mesh.vertices.size());
    }
}

TEST(GarmentDetails, FootwearAndGloves)
{
    const SkinnedMeshBuilder sandals = detailsOf(35);
    // Both buckles are moved by +0.045 from their foot rather than mirrored, which puts them at x
    // = -0.05 and 0.14. The left foot comes first.
    const std::vector<Vector3> buckles = boxCentres(sandals, packColor(147, 140, 113));
    ASSERT_EQ(buckles.size(), 2u);
    EXPECT_NEAR(buckles[0].x, -0.095f + 0.045f, 1e-6f);  // the inner side of the left foot
    EXPECT_NEAR(buckles[1].x, 0.095f + 0.045f, 1e-6f);   // the outer side of the right foot
    const SkinnedMeshBuilder boots = detailsOf(36);
    EXPECT_EQ(boxCentres(boots, packColor(29, 28, 24)).size(), 20u);  // ten studs per boot
    // The table holds pointers, so the meshes are named locals that stay alive until the loop has
    // finished.
    struct Case { const char* name; const SkinnedMeshBuilder* b; int32_t left, right; };
    const SkinnedMeshBuilder fingerless = detailsOf(37);
    const SkinnedMeshBuilder gloves = detailsOf(38);
    const Case cases[] = {{"sandals", &sandals, 15, 18},
                          {"boots", &boots, 15, 18},
                          {"fingerless gloves", &fingerless, 8, 12},
                          {"work gloves", &gloves, 8, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int32_t> joints;
        for (std::size_t i = 0; i < c.b->mesh.vertices.size(); ++i) {
            const int32_t joint = c.b->mesh.vertices[i].position.x < 0.0f ? c.left : c.right;
            // Naming the same joint twice with weight 0 makes the piece move rigidly with one foot
            // or hand.
            EXPECT_EQ(c.b->bindings[i], (SkinBinding{joint, joint, 0.0f, 0.0f})) << i;
            joints.insert(joint);
        }
        // Two joints in the set show that both sides have vertices; a mesh with only one side
        // would pass the loop.
        EXPECT_EQ(joints.size(), 2u);
    }
    // 72 vertices in the colour, the size of two boxes.
    EXPECT_EQ(withColor(fingerless, packColor(137, 129, 100)).size(), 2u * 36u);
    EXPECT_EQ(withColor(gloves, packColor(157, 129, 88)).size(), 2u * 36u);
}

}  // namespace
}  // namespace korvale
