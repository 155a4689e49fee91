// The renderer's life without a window: its worker starts with it and stops with it,
// a job in progress ends while queued ones never run, an awaited stream build that
// failed does not stop destruction, and the state starts where the frame expects it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gfx/log.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(RendererLifecycle, StartsInTheStateTheFirstFrameExpects)
{
    Renderer renderer;
    ASSERT_NE(renderer.impl, nullptr);
    const Renderer::Impl& r = *renderer.impl;
    EXPECT_FALSE(renderer.loaded());
    EXPECT_EQ(renderer.wildlifeDrawnCount(), 0);
    EXPECT_EQ(r.sunShadowSize, 0);
    EXPECT_TRUE(r.thirdPersonView);
    EXPECT_EQ(r.detailLevel, 1);
    EXPECT_EQ(r.coarseRegionX, noRegion);
    EXPECT_EQ(r.fineRegionX, noRegion);
    EXPECT_EQ(r.worldShader.id, 0u);
    EXPECT_EQ(r.glowTexture.id, 0u);
    EXPECT_EQ(r.worldLocations.detailCoverage, -1);
    EXPECT_EQ(r.skyLocations.moonTexture, -1);
    EXPECT_TRUE(r.firstPersonReport.modelsFinite);
    EXPECT_TRUE(r.firstPersonReport.modelNormalsValid);
    EXPECT_FLOAT_EQ(r.firstPersonTransform.m0, 1.0f);
    EXPECT_FLOAT_EQ(r.localAvatarTransform.m15, 1.0f);
    EXPECT_EQ(r.heldLamp.kind, 0);
    EXPECT_TRUE(r.horizon.thread.joinable());
}

TEST(RendererLifecycle, MeshWithoutAnEntryHasTheZeroOrigin)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    float positions[3] = {1.0f, 2.0f, 3.0f};
    float others[3] = {0.0f, 0.0f, 0.0f};
    Mesh mesh{};
    mesh.vertices = positions;
    Mesh other{};
    other.vertices = others;
    r.meshOrigins[positions] = Vec3{1024.0, 0.0, -512.0};
    EXPECT_EQ(r.meshOrigin(mesh), (Vec3{1024.0, 0.0, -512.0}));
    EXPECT_EQ(r.meshOrigin(other), Vec3{});
    // Releasing a slot without meshes forgets nothing and unloads nothing.
    ModelEntry empty;
    r.releaseSlot(empty);
    EXPECT_EQ(r.meshOrigins.size(), 1u);
    r.meshOrigins.clear();
}

TEST(RendererLifecycle, AimCacheBracketEmptiesTheMemo)
{
    Renderer renderer;
    renderer.beginAimCache();
    EXPECT_TRUE(renderer.impl->aimCacheEnabled);
    renderer.impl->aimCache.push_back(AimCacheEntry{});
    renderer.beginAimCache();
    EXPECT_TRUE(renderer.impl->aimCache.empty());
    renderer.impl->aimCache.push_back(AimCacheEntry{});
    renderer.endAimCache();
    EXPECT_FALSE(renderer.impl->aimCacheEnabled);
    EXPECT_TRUE(renderer.impl->aimCache.empty());
}

TEST(RendererLifecycle, ManyMadeAndDestroyedAtOnce)
{
    // The idle worker wakes on the stop notice; a lost notice would hang here.
    for (int i = 0; i < 50; ++i) {
        Renderer renderer;
        EXPECT_FALSE(renderer.loaded());
    }
}

// Where each queued job's World reference was released: on the worker (the job ran)
// or on the destroying thread (it was dropped unrun).
struct ReleaseLog {
    std::mutex mutex;
    std::vector<std::thread::id> threads = std::vector<std::thread::id>(3);
};

TEST(RendererLifecycle, DestroyedMidJobFinishesThatJobAndDropsTheQueue)
{
    const auto world = std::make_shared<World>();
    ReleaseLog log;
    auto renderer = std::make_unique<Renderer>();
    HorizonWorker& worker = renderer->impl->horizon;

    // The first job's last World reference is dropped by the worker after it has
    // handed its result back; its release waits there until the stop flag is set, so
    // the destructor is certain to meet the worker inside that job.
    auto reference = [&](int job) {
        return std::shared_ptr<const World>(world.get(), [&log, &worker, job](const World*) {
            if (job == 0) {
                for (;;) {
                    std::lock_guard<std::mutex> lock(worker.jobMutex);
                    if (worker.stop) {
                        break;
                    }
                }
            }
            std::lock_guard<std::mutex> lock(log.mutex);
            log.threads[job] = std::this_thread::get_id();
        });
    };
    {
        std::lock_guard<std::mutex> lock(worker.jobMutex);
        for (int job = 0; job < 3; ++job) {
            worker.jobs.push_back(SectorJob{job, 0, 1, static_cast<float>(job), reference(job)});
        }
    }
    worker.jobReady.notify_one();
    // Wait (without sleeping) until the worker has taken the first job.
    for (bool taken = false; !taken;) {
        std::lock_guard<std::mutex> lock(worker.jobMutex);
        taken = worker.jobs.size() == 2;
    }
    const std::thread::id workerThread = worker.thread.get_id();
    renderer.reset();

    EXPECT_EQ(log.threads[0], workerThread);
    EXPECT_EQ(log.threads[1], std::this_thread::get_id());
    EXPECT_EQ(log.threads[2], std::this_thread::get_id());
    EXPECT_EQ(world.use_count(), 1);
}

TEST(RendererLifecycle, WorkerAnswersQueuedSectorsInOrder)
{
    const auto world = std::make_shared<const World>();
    Renderer renderer;
    HorizonWorker& worker = renderer.impl->horizon;
    {
        std::lock_guard<std::mutex> lock(worker.jobMutex);
        worker.jobs.push_back(SectorJob{0, 0, 7, 0.0f, world});
        worker.jobs.push_back(SectorJob{-1, 2, 7, 1.0f, world});
    }
    worker.jobReady.notify_one();
    std::vector<SectorResult> results;
    while (results.size() < 2) {
        std::lock_guard<std::mutex> lock(worker.jobMutex);
        for (SectorResult& result : worker.results) {
            results.push_back(std::move(result));
        }
        worker.results.clear();
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].sectorX, 0);
    EXPECT_EQ(results[1].sectorX, -1);
    EXPECT_EQ(results[1].sectorZ, 2);
    EXPECT_EQ(results[1].generation, 7u);
    for (const SectorResult& result : results) {
        EXPECT_EQ(result.structures, listSectorStructures(*world, result.sectorX, result.sectorZ));
        for (const PointOfInterest& site : result.structures) {
            EXPECT_EQ(std::floor(site.x / 1024.0), result.sectorX);
            EXPECT_EQ(std::floor(site.z / 1024.0), result.sectorZ);
        }
    }
    std::lock_guard<std::mutex> lock(worker.jobMutex);
    EXPECT_FALSE(worker.current.world);
}

TEST(RendererLifecycle, FailedStreamBuildDoesNotStopDestruction)
{
    auto renderer = std::make_unique<Renderer>();
    std::promise<std::unique_ptr<StreamBatch>> failed;
    renderer->impl->streamBuild = failed.get_future();
    failed.set_exception(std::make_exception_ptr(std::runtime_error("out of memory")));
    EXPECT_NO_THROW(renderer.reset());
}

TEST(RendererLifecycle, FinishedStreamBuildIsDiscardedUnuploaded)
{
    auto renderer = std::make_unique<Renderer>();
    std::atomic<bool> built{false};
    renderer->impl->streamBuild = std::async(std::launch::async, [&built]() {
        auto batch = std::make_unique<StreamBatch>();
        StreamMeshChunk chunk;
        chunk.mesh.vertexCount = 3;
        chunk.mesh.vertices = static_cast<float*>(MemAlloc(9 * sizeof(float)));
        batch->chunks.push_back(chunk);
        built = true;
        return batch;
    });
    renderer.reset();
    EXPECT_TRUE(built);
}

}  // namespace
}  // namespace korvale
