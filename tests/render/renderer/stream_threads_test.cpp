// The renderer's two background threads against the main thread, without a window
// (also built into the ThreadSanitizer check): a stream build running while the
// main thread steps and queries, a reset and a destruction while one is in flight,
// and the horizon worker filling the sector map, across a change of world.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "render/renderer/horizon_worker.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/terrain.h"

namespace korvale {
namespace {

using rendertest::coarseCentre;
using rendertest::StreamDriver;
using rendertest::streamWorld;

TEST(StreamThreads, ABuildRunsBesideTheMainThreadAndIsPublishedByIt)
{
    const World world = streamWorld(2);
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    StreamDriver drive{r, &world};
    const Vec3 camp = coarseCentre(7, 2);
    drive.step(camp);
    const Vec3 moved = camp + Vec3{250.0, 0.0, 0.0};
    drive.step(moved);
    ASSERT_TRUE(r.streamBuild.valid());
    // The main thread keeps stepping and querying the ground while the build runs.
    float sum = 0.0f;
    while (r.streamBuild.valid()) {
        sum += r.renderedTerrainHeight(world.seed, world.generation, moved.x, moved.z);
        sum += terrainHeight(world.seed, world.generation, moved.x, moved.z);
        drive.step(moved);
        std::this_thread::yield();
    }
    EXPECT_TRUE(std::isfinite(sum));
    drive.settle(moved);
    EXPECT_EQ(r.streamStats.completedBuilds, 2u);
    EXPECT_EQ(r.streamStats.backgroundBuilds, 1u);
    EXPECT_EQ(r.coarseRegionX, 8);
    EXPECT_EQ(r.streamStats.activeTiles, 16u);
}

TEST(StreamThreads, AResetWaitsForTheBuildInFlightAndPublishesNothingOfIt)
{
    const World world = streamWorld(2);
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    StreamDriver drive{r, &world};
    drive.step(coarseCentre(7, 2));
    drive.step(coarseCentre(15, 2));
    ASSERT_TRUE(r.streamBuild.valid());
    r.resetWorldStream();
    EXPECT_FALSE(r.streamBuild.valid());
    EXPECT_FALSE(r.heldBatch);
    for (const ModelEntry& model : r.streamModels) {
        EXPECT_FALSE(modelEntryLoaded(model));
    }
    EXPECT_TRUE(r.meshOrigins.empty());
    EXPECT_EQ(r.coarseRegionX, noRegion);
    EXPECT_EQ(r.fineRegionX, noRegion);
    EXPECT_EQ(r.streamStats.completedBuilds, 1u);
}

TEST(StreamThreads, DestructionWaitsForTheBuildInFlight)
{
    const World world = streamWorld(4);
    auto renderer = std::make_unique<Renderer>();
    StreamDriver drive{*renderer->impl, &world};
    drive.step(coarseCentre(7, 2));
    drive.step(coarseCentre(9, 2));
    ASSERT_TRUE(renderer->impl->streamBuild.valid());
    renderer.reset();
    SUCCEED();
}

TEST(HorizonThreads, TheWorkerListsEverySectorOfTheCurrentWorldOnly)
{
    World world = streamWorld(3);
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    Camera3D camera{};
    camera.position = {2700.0f, 2.0f, 700.0f};
    camera.target = {2701.0f, 2.0f, 700.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = 60.0f;
    r.refreshScene(world, camera, 1280, 720);
    // A new world while the first one's jobs run: none of its results may stay.
    world.seed += 1;
    do {
        r.refreshScene(world, camera, 1280, 720);
        std::this_thread::yield();
    } while (r.horizonWorkPending);
    r.refreshScene(world, camera, 1280, 720);
    ASSERT_GT(r.horizon.sectors.size(), 10u);
    EXPECT_EQ(r.horizon.sectorsReceived, static_cast<int32_t>(r.horizon.sectors.size()));
    for (const auto& [sector, sites] : r.horizon.sectors) {
        EXPECT_EQ(sites, listSectorStructures(*r.horizon.snapshot, sector.first, sector.second));
    }
    EXPECT_EQ(r.horizon.snapshot->seed, world.seed);
}

}  // namespace
}  // namespace korvale
