// The model ray test and the world-item queries: when the box lets the meshes be
// tried, distances under a scaling matrix, models without bounds, prop matrices and
// the world-item pick, rest position and bounds.

#include <gtest/gtest.h>

#include <cmath>

#include "render/renderer/model_raycast.h"
#include "tests/render/renderer/draw_watch.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// Casts rays at a unit cube through the model ray test and at a lying item through the world-item
// pick, and checks the matrices built for props. SetUp makes the cube without recording bounds, so
// a test that wants hits records them before it calls cast. The best distance goes in through the
// hit record and comes back in the same record, so an unchanged distance means nothing nearer was
// found. The prop and item tests depend on the global renderOrigin, which has to be zero again
// when each of them ends.
class ModelRaycast : public rendertest::LoadedRendererTest {
protected:
    Model cube{};  // a unit cube about the origin

    void SetUp() override
    {
        rendertest::LoadedRendererTest::SetUp();
        MeshBuilder builder;
        // The box spans -0.5 to 0.5 on each axis, which is why a ray starting at x = -5 meets the
        // left face after 4.5.
        builder.addBox(packColor(200, 200, 200), 1, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, MatrixIdentity());
        cube = builder.toModel(false);
    }
    void TearDown() override
    {
        // Bounds entries are matched by model address, so the cube's entry has to go before the
        // fixture and that address do. This and the release both use impl(), so they run ahead of
        // the base TearDown.
        std::erase_if(impl().modelBounds, [&](const ModelBoundsEntry& e) { return e.model == &cube; });
        impl().releaseModel(cube);
        rendertest::LoadedRendererTest::TearDown();
    }
    RayCollision cast(const Ray& ray, float best, const Matrix& matrix = MatrixIdentity())
    {
        RayCollision hit{};
        // On entry the distance is the limit to beat, and on a miss it comes back untouched.
        hit.distance = best;
        impl().raycastModel(&cube, hit, matrix, ray);
        return hit;
    }
};

TEST_F(ModelRaycast, BoxDecidesWhetherTheMeshesAreTried)
{
    // With y = 0.1 and z = 0.2 the ray stays off both diagonals of the face, so it passes through
    // the inside of one triangle and not along a shared edge.
    const Ray fromLeft{{-5.0f, 0.1f, 0.2f}, {1.0f, 0.0f, 0.0f}};
    // A box that leaves the cube's left face out: hit at 4.6 where the mesh is at 4.5.
    impl().setModelBounds(cube, BoundingBox{{-0.4f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    struct Case {
        const char* name;
        Ray ray;
        float best;
        bool hit;
        float distance;
    };
    // The ray from x = -5 enters the recorded box at -0.4, a distance of 4.6. A best of 4.6 still
    // lets the mesh answer with 4.5, while 4.59 ends at the box although the mesh face is nearer.
    const Case cases[] = {
        {"box hit before best", fromLeft, 10.0f, true, 4.5f},
        {"box hit exactly at best still tries the mesh", fromLeft, 4.6f, true, 4.5f},
        {"box hit beyond best", fromLeft, 4.59f, false, 4.59f},
        {"mesh hit exactly at best changes nothing", fromLeft, 4.5f, false, 4.5f},
        {"from inside the box", Ray{{0.0f, 0.1f, 0.2f}, {1.0f, 0.0f, 0.0f}}, 10.0f, true, 0.5f},
        {"box missed", Ray{{-5.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 10.0f, false, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RayCollision hit = cast(c.ray, c.best);
        EXPECT_EQ(hit.hit, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        // A face reports its outward normal even when it is met from inside, so the right face
        // gives +1 there.
        if (c.hit) {
            // The face met first: the left one from outside, the right one from inside.
            EXPECT_NEAR(hit.normal.x, c.ray.position.x < -0.5f ? -1.0f : 1.0f, 1e-5f);
        }
    }
}

TEST_F(ModelRaycast, ScaledModelReportsRenderSpaceDistances)
{
    impl().setModelBounds(cube, GetModelBoundingBox(cube));
    const Ray ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Matrix scaled = MatrixScale(2.0f, 2.0f, 2.0f);
    // Written over the finished scale matrix, the shift of 10 is not doubled. The half size
    // becomes 1, so the near face lies at 10 - 1 = 9, whereas the same ray measured in the model's
    // own frame would give 4.5.
    scaled.m12 = 10.0f;
    const RayCollision hit = cast(ray, 100.0f, scaled);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 9.0f, 1e-5f);
    // The box test runs in the model's frame at the same scale: a best of 8.9 stops it.
    EXPECT_FALSE(cast(ray, 8.9f, scaled).hit);
}

TEST_F(ModelRaycast, ModelWithoutBoundsIsNeverHit)
{
    // This ray would meet the mesh at 4.5, far below 100, so the absent bounds entry alone has to
    // turn it away.
    const RayCollision hit = cast(Ray{{-5.0f, 0.1f, 0.2f}, {1.0f, 0.0f, 0.0f}}, 100.0f);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.distance, 100.0f);
    Model empty{};
    RayCollision none{};
    none.distance = 3.0f;
    impl().raycastModel(&empty, none, MatrixIdentity(), Ray{{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(none.hit);
}

TEST(PropRenderTransform, ScalesByKind)
{
    struct Case {
        int32_t kind;
        Vec3 size;
        Vector3 scale;
    };
    // A register keeps scale 1 whatever its size. The other kinds divide by a base length of their
    // own: a wall 2.4 long at scale 2 means a base of 1.2, and a table 4.25 long means 2.125.
    const Case cases[] = {
        {registerPropKind, {3.0, 3.0, 3.0}, {1.0f, 1.0f, 1.0f}},
        {shackWallPropKind, {2.4, 0.16, 1.0}, {2.0f, 1.0f, 1.0f}},
        {tablePropKind, {4.25, 0.8, 1.75}, {2.0f, 0.8f, 2.0f}},
        {cratePropKind, {0.5, 1.5, 0.75}, {0.5f, 2.0f, 1.0f}},
    };
    // The nonzero origin shows that translation is relative to it: 103 - 100 = 3 in m12.
    renderOrigin = Vec3{100.0, 0.0, 0.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        WorldProp prop;
        prop.kind = c.kind;
        prop.size = c.size;
        prop.position = {103.0, 1.0, -2.0};
        prop.yaw = 0.5f;
        const Matrix m = propRenderTransform(prop);
        // Turning a basis vector keeps its length, so these lengths give the scale whatever the
        // yaw is.
        EXPECT_NEAR(Vector3Length({m.m0, m.m1, m.m2}), c.scale.x, 1e-6f);
        EXPECT_NEAR(Vector3Length({m.m4, m.m5, m.m6}), c.scale.y, 1e-6f);
        EXPECT_NEAR(Vector3Length({m.m8, m.m9, m.m10}), c.scale.z, 1e-6f);
        EXPECT_NEAR(m.m12, 3.0f, 1e-6f);
        EXPECT_NEAR(m.m14, -2.0f, 1e-6f);
    }
    renderOrigin = Vec3{};
}

TEST_F(ModelRaycast, WorldItemPickMissesWithoutReachOrItem)
{
    World world;
    WorldItem item;
    item.id = (2ull << 60) | 5u;
    item.kind = 44;  // a stone
    item.x = 4.0;
    item.z = 1.0;
    const Vec3 origin{4.0, 5.0, 1.0};
    const Vec3 down{0.0, -3.0, 0.0};  // not unit: the pick normalises it

    const Vec3 rest = renderer->worldItemRestPosition(world, item);
    const AimHit hit = renderer->pickWorldItem(world, item, 20.0f, origin, down);
    ASSERT_TRUE(hit.hit);
    EXPECT_GT(hit.distance, 0.0f);
    // Distance counts along the unit direction. If the length 3 of the ray were left in, a drop of
    // 4.5 would be reported as 1.5.
    EXPECT_NEAR(hit.point.y, origin.y - hit.distance, 1e-4);
    // The array holds the minimum x, y, z and then the maximum, so box[4] is the top.
    const std::array<double, 6> box = renderer->worldItemBounds(world, item);
    EXPECT_NEAR(hit.point.y, box[4], 0.01);  // the top of the stone
    EXPECT_LT(box[1], box[4]);
    EXPECT_GT(box[4], rest.y);
    EXPECT_NEAR((box[0] + box[3]) / 2, item.x, 0.05);
    EXPECT_EQ(renderOrigin, Vec3{});

    // On a miss the pick returns the reach as the distance and the ray origin as the point, here
    // with a reach of zero.
    const AimHit none = renderer->pickWorldItem(world, item, 0.0f, origin, down);
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.distance, 0.0f);
    EXPECT_EQ(none.point, origin);

    // An id listed here counts as taken from the world, so the same ray now finds nothing and
    // reports its full reach of 20.
    world.removedResources.insert(item.id);
    const AimHit removed = renderer->pickWorldItem(world, item, 20.0f, origin, down);
    EXPECT_FALSE(removed.hit);
    EXPECT_EQ(removed.distance, 20.0f);
    EXPECT_EQ(removed.point, origin);
    EXPECT_EQ(renderOrigin, Vec3{});

    renderer->setPreservedRigCreature(42);
    EXPECT_EQ(impl().preservedRigCreature, 42u);
    renderer->setPreservedRigCreature(0);
    EXPECT_EQ(impl().preservedRigCreature, 0u);
}

}  // namespace
}  // namespace korvale
