// The garment models of the clothing kinds: boots and gloves cut from a dressed body,
// the rest from the worn item's own mesh, none with skin.

#include <gtest/gtest.h>

#include <cmath>

#include "render/renderer/garment_models.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

// Builds the mesh of each clothing kind and checks where its triangles lie and that no skin is
// among them. The meshes are plain triangle lists, so the tests take three vertices at a time and
// judge a triangle by the centre of its corners.
struct Centroid {
    float x, y;
};

// Here first is the index of a triangle's first vertex, with two more after it. Depth is left out,
// as only side and height are tested.
Centroid centroidOf(const MeshBuilder& mesh, std::size_t first)
{
    const auto& v = mesh.vertices;
    return {(v[first].position.x + v[first + 1].position.x + v[first + 2].position.x) / 3.0f,
            (v[first].position.y + v[first + 1].position.y + v[first + 2].position.y) / 3.0f};
}

TEST(GarmentMesh, GlovesOnlyAtTheHandsAndBootsOnlyAtTheFeet)
{
    struct Case {
        int32_t kind;
        bool gloves;
    };
    for (const Case c : {Case{kindValue(ItemKind::WorkBoots), false}, Case{kindValue(ItemKind::FingerlessGloves),
        true}, Case{kindValue(ItemKind::WorkGloves), true}}) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildGarmentMesh(c.kind);
        // An empty mesh would skip the loop and its checks, so the test stops here.
        ASSERT_FALSE(mesh.vertices.empty());
        bool left = false, right = false;
        for (std::size_t t = 0; t < mesh.vertices.size(); t += 3) {
            // Material kind 14 marks skin; it is read from the triangle's first vertex.
            EXPECT_NE(mesh.vertices[t].materialKind, 14.0f) << "skin triangle " << t / 3;
            const Centroid centre = centroidOf(mesh, t);
            if (c.gloves) {
                // Far enough from the middle on either side, and below 0.837, leaves only the
                // hands.
                EXPECT_GT(std::fabs(centre.x), 0.27f) << t / 3;
                EXPECT_LT(centre.y, 0.837f) << t / 3;
            } else {
                EXPECT_LT(centre.y, 0.26f) << t / 3;
            }
            // Remembers whether any triangle lay on each side of x = 0.
            left = left || centre.x < 0;
            right = right || centre.x > 0;
        }
        EXPECT_TRUE(left && right);  // a pair
    }
}

TEST(GarmentMesh, EveryClothingKindHasAModelAndOtherKindsNone)
{
    // Walks the numeric range, so each value between these two kinds must be clothing.
    for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
        EXPECT_FALSE(buildGarmentMesh(kind).vertices.empty()) << kind;
    }
    for (const int32_t kind : {kindValue(ItemKind::Empty), kindValue(ItemKind::DomeLight),
        kindValue(ItemKind::Bearing), kindValue(ItemKind::BuckshotShells)}) {
        EXPECT_TRUE(buildGarmentMesh(kind).vertices.empty()) << kind;
    }
    // The same kind always gives the same list.
    const MeshBuilder a = buildGarmentMesh(kindValue(ItemKind::WorkGloves));
    const MeshBuilder b = buildGarmentMesh(kindValue(ItemKind::WorkGloves));
    // Equal sizes are required first, as the loop indexes both lists.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        ASSERT_TRUE(a.vertices[i] == b.vertices[i]);
    }
}

}  // namespace
}  // namespace korvale
