// Ground queries against the streamed tiles, without a window: the drawn height at
// vertices and inside cells, the ray cast against a brute-force test of every tile
// triangle, where the player is drawn, and the far rings' surface.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "gfx/collision.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/terrain_queries.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/terrain.h"

namespace korvale {
namespace {

using rendertest::coarseCentre;
using rendertest::StreamDriver;
using rendertest::streamWorld;

// Streams the 16 tiles around coarse region (7, 2) once per test, with no window and no loaded
// assets. The tests then compare the renderer's queries with the mesh arrays in memory or with the
// height functions. World, renderer and region are shared by the tests' helpers, and r points into
// renderer.
class TerrainQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = streamWorld(4);
        renderer = std::make_unique<Renderer>();
        r = renderer->impl.get();
        StreamDriver drive{*r, &world};
        // One step is enough: the first build is published within the call, as the tile count
        // checked next shows. The driver can go out of scope because the streamed state lives in
        // the renderer.
        drive.step(camp);
        ASSERT_EQ(r->streamStats.activeTiles, 16u);
    }

    // Every tile triangle, the slow way.
    RayCollision bruteForce(const Ray& ray, float maximum) const
    {
        RayCollision best{};
        // The limit goes in as the starting distance, the same convention raycastTerrain is called
        // with. On a miss the result has hit false and distance still equal to maximum.
        best.distance = maximum;
        const Model& tiles = r->streamModels[0].model;
        for (int m = 0; m < tiles.meshCount; ++m) {
            const Mesh& mesh = tiles.meshes[m];
            // Vertices are stored relative to their mesh's origin, while rays are relative to
            // renderOrigin, so each corner is shifted before the test.
            const Vec3 o = r->meshOrigin(mesh) - renderOrigin;
            auto at = [&](int i) {
                return Vector3{static_cast<float>(mesh.vertices[3 * i] + static_cast<float>(o.x)),
                               static_cast<float>(mesh.vertices[3 * i + 1] + static_cast<float>(o.y)),
                               static_cast<float>(mesh.vertices[3 * i + 2] + static_cast<float>(o.z))};
            };
            for (int t = 0; t < mesh.triangleCount; ++t) {
                const RayCollision hit = GetRayCollisionTriangle(ray, at(mesh.indices[3 * t]),
                                                                 at(mesh.indices[3 * t + 1]),
                                                                 at(mesh.indices[3 * t + 2]));
                // Strictly nearer: a triangle exactly at the limit does not count, and of two
                // equal hits, as on a shared edge, the first stays.
                if (hit.hit && hit.distance < best.distance) {
                    best = hit;
                }
            }
        }
        return best;
    }

    World world;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
    // This is (2688, 0, 768). Two tiles of 384 m on each side give x from 1920 to 3456 and z from
    // 0 to 1536.
    const Vec3 camp = coarseCentre(7, 2);
};

TEST_F(TerrainQueries, DrawnHeightIsTheHeightAtVerticesAndTheSplitCellBetween)
{
    // Tiles span grid points 400..720 in x and 0..320 in z.
    for (int i = 400; i <= 720; i += 7) {
        // Steps of 5 meet every tile seam in z, since a tile is 384 / 4.8 = 80 cells wide. On the
        // outer edge it does not matter whether tile or height function answers, as both must
        // agree at a vertex.
        for (int j = 0; j <= 320; j += 5) {
            const double x = 4.8 * i;
            const double z = 4.8 * j;
            ASSERT_NEAR(r->renderedTerrainHeight(world.seed, world.generation, x, z),
                        terrainHeight(world.seed, world.generation, x, z), 1e-4);
        }
    }
    std::mt19937 random(85);
    std::uniform_real_distribution<double> across(0.0, 1536.0);
    for (int n = 0; n < 3000; ++n) {
        const double x = 1920.0 + across(random);
        const double z = across(random);
        // Inside a cell the ground is drawn as flat triangles, so the reference is the triangle
        // height on the 4.8 m grid and not terrainHeight.
        ASSERT_NEAR(r->renderedTerrainHeight(world.seed, world.generation, x, z),
                    gridTriangleHeight(world, x, z, 4.8), 1e-4)
            << x << ", " << z;
    }
    // Outside the tiles the height function answers.
    for (const Vec3 p : {Vec3{1900.0, 0.0, 100.0}, Vec3{3500.0, 0.0, 700.0}, Vec3{2500.0, 0.0, -30.0}}) {
        // Each point misses the tiles on a different side: x below 1920, x above 3456, z below 0.
        // Equality is exact because no interpolation may take part.
        EXPECT_EQ(r->renderedTerrainHeight(world.seed, world.generation, p.x, p.z),
                  terrainHeight(world.seed, world.generation, p.x, p.z));
    }
    EXPECT_EQ(renderer->renderedTerrainHeight(world.seed, world.generation, 2700.3, 800.1),
              r->renderedTerrainHeight(world.seed, world.generation, 2700.3, 800.1));
}

TEST_F(TerrainQueries, RayCastFindsWhatEveryTriangleTestFinds)
{
    RenderOriginScope origin(Vec3{2650.0, 20.0, 760.0});
    std::mt19937 random(1977);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Ray> rays;
    for (int n = 0; n < 60; ++n) {
        Ray ray{};
        // Starts stay within 300 m of the origin, so x runs from 2350 to 2950 and z from 460 to
        // 1060, all above the tiles.
        ray.position = {300.0f * unit(random), 60.0f + 40.0f * unit(random), 300.0f * unit(random)};
        // The y component lies between -0.65 and -0.05, so these rays all point down and the
        // length divided by below cannot be zero.
        Vector3 d{unit(random), -0.05f - 0.6f * std::fabs(unit(random)), unit(random)};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        ray.direction = {d.x / length, d.y / length, d.z / length};
        rays.push_back(ray);
    }
    // Along x only, along z only, and straight down.
    rays.push_back(Ray{{-200.0f, 5.0f, 33.3f}, {1.0f, 0.0f, 0.0f}});
    // A slope of one in ten: from height 40 the ray is down to the render origin's height after
    // about 400 m along x.
    rays.push_back(Ray{{-200.0f, 40.0f, 33.3f}, {0.995037f, -0.0995037f, 0.0f}});
    rays.push_back(Ray{{12.7f, 40.0f, -300.0f}, {0.0f, -0.0995037f, 0.995037f}});
    rays.push_back(Ray{{-71.3f, 200.0f, 45.1f}, {0.0f, -1.0f, 0.0f}});
    rays.push_back(Ray{{-71.3f, 200.0f, 45.1f}, {0.0f, 1.0f, 0.0f}});
    int hits = 0;
    for (const Ray& ray : rays) {
        // 3000 m is more than the tiles' diagonal of about 2172 m, so it cuts off no tile in
        // reach; 40 m makes many of the same rays stop short.
        for (const float maximum : {3000.0f, 40.0f}) {
            RayCollision hit{};
            hit.distance = maximum;
            r->raycastTerrain(hit, ray);
            const RayCollision expected = bruteForce(ray, maximum);
            ASSERT_EQ(hit.hit, expected.hit) << ray.position.x << " " << ray.direction.x;
            if (expected.hit) {
                ++hits;
                ASSERT_NEAR(hit.distance, expected.distance, 1e-3f);
                ASSERT_NEAR(hit.point.y, expected.point.y, 1e-3f);
            } else {
                // A miss must leave the caller's limit untouched.
                ASSERT_EQ(hit.distance, maximum);
            }
        }
    }
    // There are 65 rays and two limits, 130 casts. Without this floor the test would also pass if
    // both methods missed every time.
    EXPECT_GT(hits, 40);
}

TEST_F(TerrainQueries, ThePlayerIsDrawnOnTheGroundOnlyWhenStandingOnIt)
{
    RenderOriginScope origin(Vec3{2700.0, 0.0, 700.0});
    const double x = 2741.3;
    const double z = 712.9;
    const double ground = terrainHeight(world.seed, world.generation, x, z);
    const double drawn = r->renderedTerrainHeight(world.seed, world.generation, x, z);
    struct Case {
        const char* name;
        double lift;
        float verticalSpeed;
        bool seated;
        bool snapped;
    };
    // Lift is measured from terrainHeight, not from the drawn ground. Lifts of 0.03 and -0.035
    // still snap and 0.5 does not; the last two cases have no lift, so speed or seat alone must
    // prevent the snap.
    const Case cases[] = {{"standing", 0.03, 0.0f, false, true},
                          {"standing a little low", -0.035, 0.0f, false, true},
                          {"on a part", 0.5, 0.0f, false, false},
                          {"jumping", 0.0, 0.2f, false, false},
                          {"seated", 0.0, 0.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w = world;
        w.playerPosition = Vec3{x, ground + c.lift, z};
        w.verticalSpeed = c.verticalSpeed;
        w.inDriverSeat = c.seated;
        const Vec3 p = r->playerRenderPosition(w);
        // Only the height may change, and x and z come back as World coordinates although the
        // render origin is elsewhere.
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.z, z);
        EXPECT_NEAR(p.y, c.snapped ? drawn : ground + c.lift, 1e-3);
    }
    // Before any terrain is streamed the World height stands.
    Renderer fresh;
    // A lift of 0.02 lies between the two that snap above, so here it is the lack of tiles that
    // keeps the height.
    World w = world;
    w.playerPosition = Vec3{x, ground + 0.02, z};
    EXPECT_EQ(fresh.impl->playerRenderPosition(w).y, ground + 0.02);
}

TEST(LodSurfaceHeight, IsTheSurfaceTheFarRingsDraw)
{
    const World legacy = streamWorld(3);
    // For generation 3 the surface equals the plain height function exactly, even at this point
    // beyond the tiles.
    EXPECT_EQ(lodSurfaceHeight(legacy, 7, 2, 4000.0, 3000.0), terrainHeight(legacy.seed, 3, 4000.0, 3000.0));

    const World world = streamWorld(4);
    // The batch is built directly, without a Renderer, so the ring vertices can be read before any
    // upload.
    const auto batch = buildStreamBatch(world, 7, 2, 0, 0, true, false, {});
    int checked = 0;
    int blended = 0;
    for (const StreamChunk& chunk : batch->chunks) {
        if (chunk.layer != static_cast<int32_t>(StreamLayer::Rings)) {
            continue;
        }
        for (int k = 0; k < chunk.mesh.vertexCount; k += 97) {
            const double x = chunk.origin.x + chunk.mesh.vertices[3 * k];
            const double z = chunk.origin.z + chunk.mesh.vertices[3 * k + 2];
            // The height is used without chunk.origin.y, so this comparison relies on ring origins
            // lying at height 0.
            const float drawn = chunk.mesh.vertices[3 * k + 1];
            ASSERT_NEAR(lodSurfaceHeight(world, 7, 2, x, z), drawn, 2e-3) << x << ", " << z;
            blended += drawn != terrainHeight(world.seed, 4, x, z) ? 1 : 0;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
    // At least one sample must differ from terrainHeight; otherwise a lodSurfaceHeight that merely
    // returned terrainHeight could pass the loop.
    EXPECT_GT(blended, 0);
    // Inside the tiles it is their own surface.
    EXPECT_NEAR(lodSurfaceHeight(world, 7, 2, 2701.1, 805.7), gridTriangleHeight(world, 2701.1, 805.7, 4.8), 1e-4);
}

}  // namespace
}  // namespace korvale
