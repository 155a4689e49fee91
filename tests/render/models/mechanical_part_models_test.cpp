/*
 * Checks the models for kinds 20, 21 and 22, the splitting of the bearing, kind 20, into two
 * halves, and the ring primitive on its own. The part() helper appends a model to an empty
 * builder, and split() then cuts the bearing down in place. Colour decides which half a triangle
 * belongs to, so recolouring a bearing piece moves it between halves.
 */
#include "render/models/mechanical_part_models.h"

#include <gtest/gtest.h>

#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::triangleCount;

MeshBuilder part(int32_t kind)
{
    MeshBuilder builder;
    addMechanicalPartModel(builder, kind);
    return builder;
}

MeshBuilder split(int selector)
{
    // The split works on a mesh that already holds the bearing, so the model has to be added
    // first.
    MeshBuilder builder = part(20);
    splitBearingModel(builder, selector);
    return builder;
}

TEST(MechanicalPartModel, BearingHalvesTogetherHoldTheWholeInOrder)
{
    const MeshBuilder whole = part(20);
    const MeshBuilder rotor = split(1);
    const MeshBuilder housing = split(2);
    ASSERT_FALSE(rotor.vertices.empty());
    ASSERT_FALSE(housing.vertices.empty());
    EXPECT_EQ(rotor.vertices.size() % 3, 0u);
    EXPECT_EQ(housing.vertices.size() % 3, 0u);
    ASSERT_EQ(rotor.vertices.size() + housing.vertices.size(), whole.vertices.size());
    // The collar ring's wall and faces (its bore is dark) and the four 6-segment
    // nipples.
    EXPECT_EQ(triangleCount(rotor), 32u * 3 * 2 + 4 * 6 * 4);
    // A cursor into each half: walking the whole advances one of them per vertex, which proves
    // that both halves keep the original order.
    std::size_t r = 0, h = 0;
    for (const MeshVertex& v : whole.vertices) {
        if (v.color == packColor(211, 137, 58)) {
            ASSERT_TRUE(rotor.vertices[r++] == v);
        } else {
            ASSERT_TRUE(housing.vertices[h++] == v);
        }
    }
    // Selector -4 gives the same half as 2, while 0 leaves the bearing whole.
    EXPECT_TRUE(testing::sameBytes(split(-4), housing));
    EXPECT_TRUE(testing::sameBytes(split(0), whole));
}

TEST(MechanicalPartModel, BearingRingIsASolidAnnulus)
{
    MeshBuilder ring;
    addBearingRing(ring, packColor(53, 59, 55), packColor(66, 119, 146), -0.045f, 0.02f, 0.105f, 0.046f);
    EXPECT_EQ(triangleCount(ring), 32u * 4 * 2);
    EXPECT_EQ(testing::catalogueFaults(ring), "");
    EXPECT_TRUE(testing::closedSurface(ring, 0, triangleCount(ring)));
    // Radius 0.075 lies between the bore's 0.046 and the outer 0.105, and -0.01 between the ends
    // at -0.045 and 0.02.
    EXPECT_NEAR(testing::windingNumber(ring, {0.075, -0.01, 0}), 1.0, 1e-3);
    EXPECT_NEAR(testing::windingNumber(ring, {0, -0.01, 0}), 0.0, 1e-3);  // the bore
    // The bore is the dark colour, facing the axis.
    int bore = 0;
    for (std::size_t k = 0; k < ring.vertices.size(); k += 3) {
        const MeshVertex& v = ring.vertices[k];
        if (v.color == packColor(53, 59, 55)) {
            ++bore;
            // A negative dot product in the xz plane means that the normal points back towards the
            // y axis.
            EXPECT_LT(v.normal.x * v.position.x + v.normal.z * v.position.z, 0.0f);
        }
    }
    // 32 segments of two triangles.
    EXPECT_EQ(bore, 64);
}

TEST(MechanicalPartModel, PartsAreSoundAndOtherKindsAppendNothing)
{
    // Axis 1 measures the length along y, 2 along z.
    struct Case { int32_t kind; double length; int axis; };
    const Case cases[] = {{20, 0.109, 1}, {21, 0.6255, 1}, {22, 1.014, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = part(c.kind);
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
        EXPECT_TRUE(testing::sameBytes(mesh, part(c.kind)));
        const testing::Point size = testing::extentOf(mesh).size();
        EXPECT_NEAR(c.axis == 1 ? size.y : size.z, c.length, 0.002);
    }
    for (const int32_t kind : {-1, 0, 19, 23, 99}) {
        MeshBuilder builder;
        // The triangle already present shows that an unknown kind neither appends to the builder
        // nor clears it.
        builder.addTriangle(packColor(1, 2, 3), 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        addMechanicalPartModel(builder, kind);
        EXPECT_EQ(builder.vertices.size(), 3u) << kind;
    }
}

}  // namespace
}  // namespace korvale
