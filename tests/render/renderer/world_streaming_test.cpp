// The streaming step along camera paths, driven with the test's own clock and no
// window (uploads then only mark chunks): the first frame, a still camera, the
// region hysteresis, fine and coarse changes, the look-ahead cap, the fingerprint
// fields and a reset while a build is in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_streaming.h"
#include "tests/render/renderer/stream_fixtures.h"

namespace korvale {
namespace {

using rendertest::coarseCentre;
using rendertest::StreamDriver;
using rendertest::streamWorld;

// Drives a renderer that never loads any assets. The tests read its internal state through r,
// which is borrowed from renderer and valid only as long as that lives.
class WorldStreaming : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = streamWorld(2);
        renderer = std::make_unique<Renderer>();
        r = renderer->impl.get();
    }

    World world;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
    // Coarse region (7, 2), fine region (21, 6).
    const Vec3 camp = coarseCentre(7, 2);
};

// The first step has nothing to show yet, so it builds and publishes within the same call. That is
// why the counters read one initial build, none in the background and nothing pending.
TEST_F(WorldStreaming, TheFirstFrameFillsAllFourModelsAndAStillCameraNeverBuildsAgain)
{
    StreamDriver drive{*r, &world};
    drive.step(camp);
    const TerrainStreamStats& s = r->streamStats;
    EXPECT_EQ(s.initialBuilds, 1u);
    EXPECT_EQ(s.backgroundBuilds, 0u);
    EXPECT_EQ(s.completedBuilds, 1u);
    // The window of terrain tiles is 4 x 4.
    EXPECT_EQ(s.activeTiles, 16u);
    EXPECT_FALSE(s.preparing);
    EXPECT_EQ(s.pendingUploads, 0u);
    EXPECT_GT(s.lastPublicationMs, 0.0f);
    uint32_t triangles = 0;
    for (const ModelEntry& model : r->streamModels) {
        ASSERT_TRUE(modelEntryLoaded(model));
        for (int i = 0; i < model.model.meshCount; ++i) {
            // Origins are looked up by the address of a mesh's vertex array, so a published mesh
            // without an entry would have no place in the world.
            EXPECT_EQ(r->meshOrigins.count(model.model.meshes[i].vertices), 1u);
            triangles += static_cast<uint32_t>(model.model.meshes[i].triangleCount);
        }
    }
    EXPECT_EQ(r->residentTriangles, triangles);
    EXPECT_EQ(r->coarseRegionX, 7);
    EXPECT_EQ(r->coarseRegionZ, 2);
    // The camp is at x = 384 x 7 = 2688, and 2688 / 128 is exactly 21.
    EXPECT_EQ(r->fineRegionX, 21);
    EXPECT_EQ(r->fineRegionZ, 6);
    EXPECT_EQ(r->committedSeed, world.seed);
    // The origin snaps down to a grid of 1.25 m: 2688 / 1.25 = 2150.4, floored to 2150, gives
    // 2687.5, and minus 1280 that is 1407.5.
    EXPECT_EQ(r->roadMaskOrigin.x, std::floor(128.0 * 21 / 1.25) * 1.25 - 1280.0);
    EXPECT_FALSE(r->heldBatch);

    // Compares the addresses of the vertex arrays, not their contents, so even a rebuild with
    // identical terrain would be noticed.
    const auto tiles = drive.tileArrays();
    for (int frame = 0; frame < 30; ++frame) {
        drive.clock += 1.0 / 60.0;
        drive.step(camp);
        EXPECT_FALSE(r->streamStats.preparing);
        EXPECT_EQ(r->streamStats.pendingUploads, 0u);
    }
    EXPECT_EQ(r->streamStats.completedBuilds, 1u);
    EXPECT_EQ(r->streamStats.backgroundBuilds, 0u);
    EXPECT_EQ(drive.tileArrays(), tiles);
}

TEST(StreamRegions, KeepARegionUntilTheLookAheadPointLeavesItsHysteresis)
{
    struct Case {
        const char* name;
        double dx, dz;
        int32_t coarseX, coarseZ;
    };
    // From the centre of coarse region (7, 2): 36 m of grace past the 192 m half width.
    const Case coarse[] = {{"200 m east", 200, 0, 7, 2},   {"230 m east", 230, 0, 8, 2},
                           {"200 m west", -200, 0, 7, 2},  {"230 m west", -230, 0, 6, 2},
                           {"227 m north", 0, 227, 7, 2},  {"229 m south", 0, -229, 7, 1}};
    for (const Case& c : coarse) {
        SCOPED_TRACE(c.name);
        // The limit is 192 + 36 = 228 m. The cases at 227 and 229 m pin it from both sides, and on
        // the z axis as well as on x.
        const StreamRegions r = desiredStreamRegions(384.0 * 7 + c.dx, 384.0 * 2 + c.dz, true, 7, 2, true, 0, 0);
        EXPECT_EQ(r.coarseX, c.coarseX);
        EXPECT_EQ(r.coarseZ, c.coarseZ);
    }
    // A fine cell (21, 5) keeps 24 m past its 64 m half width.
    const double centreX = 128.0 * 21.5;
    const double centreZ = 128.0 * 5.5;
    // The limit here is 64 + 24 = 88 m from the middle of the cell, so 87 m on both axes at once
    // still keeps it and 89 m on one axis does not.
    EXPECT_EQ(desiredStreamRegions(centreX + 87.0, centreZ - 87.0, false, 0, 0, true, 21, 5).fineX, 21);
    EXPECT_EQ(desiredStreamRegions(centreX + 89.0, centreZ, false, 0, 0, true, 21, 5).fineX, 22);
    EXPECT_EQ(desiredStreamRegions(centreX, centreZ - 89.0, false, 0, 0, true, 21, 5).fineZ, 4);
    // Without a current region the nearest tile corner and the containing cell count.
    const StreamRegions fresh = desiredStreamRegions(384.0 * 7 + 200.0, centreZ, false, 7, 2, false, 21, 5);
    // 2888 / 384 is 7.52 and rounds to 8, though 200 m would have kept region 7 had it been
    // current. The old indices are passed in all the same and must be ignored while their flags
    // are false.
    EXPECT_EQ(fresh.coarseX, 8);
    EXPECT_EQ(fresh.fineX, static_cast<int32_t>(std::floor((384.0 * 7 + 200.0) / 128.0)));
}

TEST_F(WorldStreaming, AFineChangeKeepsTheTileAndRingMeshes)
{
    StreamDriver drive{*r, &world};
    drive.step(camp);
    const auto tiles = drive.tileArrays();
    // Model 1 holds the ring and model 2 the scenery. An unchanged address means the mesh was
    // carried over, a new one that it was built again.
    const float* firstRing = r->streamModels[1].model.meshes[0].vertices;
    const float* firstScenery = r->streamModels[2].model.meshes[0].vertices;
    const Vec3 moved = camp + Vec3{200.0, 0.0, 0.0};  // coarse region kept, fine region changed
    // Unlike the first frame, a move only starts a build in the background, and the step returns
    // while it is still being prepared.
    drive.step(moved);
    EXPECT_EQ(r->streamStats.backgroundBuilds, 1u);
    EXPECT_TRUE(r->streamStats.preparing);
    drive.settle(moved);
    EXPECT_EQ(r->streamStats.completedBuilds, 2u);
    EXPECT_EQ(r->coarseRegionX, 7);
    EXPECT_NE(r->fineRegionX, 21);
    // The coarse region did not change, so the new publication has to reuse the tile meshes and
    // not just equal ones.
    EXPECT_EQ(drive.tileArrays(), tiles);
    EXPECT_EQ(r->streamModels[1].model.meshes[0].vertices, firstRing);
    EXPECT_NE(r->streamModels[2].model.meshes[0].vertices, firstScenery);
    EXPECT_EQ(r->streamStats.activeTiles, 16u);
}

TEST_F(WorldStreaming, ACoarseChangeKeepsTheOverlappingTilesAndUploadsOneChunkAFrame)
{
    StreamDriver drive{*r, &world};
    drive.step(camp);
    const auto before = drive.tileArrays();
    // Two metres beyond the 228 m that a coarse region tolerates, so the region moves on by one
    // column.
    const Vec3 moved = camp + Vec3{230.0, 0.0, 0.0};
    drive.step(moved);
    ASSERT_TRUE(r->streamBuild.valid());
    // Waits for the worker so that the next step is certain to find the batch ready. Otherwise the
    // number of frames would depend on timing.
    r->streamBuild.wait();
    drive.step(moved);  // takes the batch and uploads its first chunk
    ASSERT_TRUE(r->heldBatch);
    const std::size_t chunks = r->heldBatch->chunks.size();
    // With two chunks or fewer the loop below would not run and the frames in between would go
    // unchecked.
    ASSERT_GT(chunks, 2u);
    EXPECT_EQ(r->heldBatch->uploadedCount, 1u);
    EXPECT_EQ(r->streamStats.pendingUploads, chunks);
    for (std::size_t uploaded = 2; uploaded < chunks; ++uploaded) {
        drive.step(moved);
        ASSERT_TRUE(r->heldBatch);
        EXPECT_EQ(r->heldBatch->uploadedCount, uploaded);
        // The figure still counts the chunk uploaded in this step. With 5 chunks the loop sees 4,
        // 3 and 2 pending, and the step after it uploads the fifth and publishes.
        EXPECT_EQ(r->streamStats.pendingUploads, chunks - uploaded + 1);
        // Until the publication the old tiles stay in use, so the ground never has a hole while
        // the uploads are spread out.
        EXPECT_EQ(r->streamStats.activeTiles, 16u);
        EXPECT_EQ(r->streamStats.completedBuilds, 1u);
    }
    drive.step(moved);  // the last upload and the publication
    EXPECT_FALSE(r->heldBatch);
    EXPECT_EQ(r->streamStats.completedBuilds, 2u);
    EXPECT_EQ(r->streamStats.activeTiles, 16u);
    EXPECT_EQ(r->coarseRegionX, 8);
    const auto after = drive.tileArrays();
    int kept = 0;
    for (const float* tile : after) {
        kept += std::count(before.begin(), before.end(), tile) > 0 ? 1 : 0;
    }
    // Moving the window by one column keeps three of its four columns, 3 x 4 = 12 tiles, and
    // builds only the other four.
    EXPECT_EQ(kept, 12);
    // Every tile of the new 4 x 4 window is there once.
    std::vector<std::pair<long, long>> indices;
    for (int i = 0; i < r->streamModels[0].model.meshCount; ++i) {
        const Vec3 origin = r->meshOrigin(r->streamModels[0].model.meshes[i]);
        indices.emplace_back(std::lround(origin.x / 384.0), std::lround(origin.z / 384.0));
    }
    std::sort(indices.begin(), indices.end());
    // After sorting, equal indices are neighbours, so unique returns the end only if no tile
    // appears twice.
    EXPECT_EQ(std::unique(indices.begin(), indices.end()), indices.end());
    // Around region (8, 2) the window runs from two tiles below to one above on each axis: 6 to 9
    // and 0 to 3.
    EXPECT_EQ(indices.front(), (std::pair<long, long>{6, 0}));
    EXPECT_EQ(indices.back(), (std::pair<long, long>{9, 3}));
    EXPECT_GT(r->streamStats.peakUploadMs, 0.0f);
}

TEST(CameraVelocity, LooksAheadAtMostEightyMetresASecond)
{
    struct Case {
        const char* name;
        Vec3 move;
        float dt;
        float speed;  // of the raw velocity the smoothing moves towards
    };
    // The raw speed is distance over time: 1 m in 0.2 s is 5, and (30, 0, 40) in one second is 50.
    // Both teleports would be far above 80 and are cut to it by total length, not per axis.
    const Case cases[] = {{"walking", {1.0, 0.0, 0.0}, 0.2f, 5.0f},
                          {"driving fast", {30.0, 0.0, 40.0}, 1.0f, 50.0f},
                          {"teleport", {10000.0, 0.0, 0.0}, 0.2f, 80.0f},
                          {"teleport diagonally", {-6000.0, 3000.0, 8000.0}, 0.001f, 80.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 v{0.0f, 0.0f, 0.0f};
        // The smoothing closes the gap a little at a time. Even at a step of 0.001 s this many
        // rounds add up to 20 s, enough to settle within the tolerance.
        for (int i = 0; i < 20000; ++i) {
            v = smoothCameraVelocity(v, c.move, c.dt);
        }
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-3f);
    }
}

TEST_F(WorldStreaming, ATeleportingCameraLooksAtMost160MetresAhead)
{
    StreamDriver drive{*r, &world};
    Vec3 camera = camp;
    drive.step(camera);
    for (int i = 0; i < 40; ++i) {
        drive.clock += 0.5;  // limited to 0.2 s
        camera.x += 5000.0;
        drive.step(camera);
        const float speed = std::sqrt(r->cameraVelocity.x * r->cameraVelocity.x +
                                      r->cameraVelocity.z * r->cameraVelocity.z);
        // The look-ahead is two seconds of horizontal velocity, so the cap of 80 m/s becomes 160
        // m. The small extra allows for float rounding.
        ASSERT_LE(speed * 2.0f, 160.0f + 1e-3f);
    }
    // The lower bound shows that the cap is really reached. A velocity stuck at zero would pass
    // the check in the loop.
    EXPECT_GT(r->cameraVelocity.x * 2.0f, 159.0f);
}

TEST_F(WorldStreaming, EveryFingerprintFieldResetsTheStream)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(World&);
        bool resets;
    };
    const Case cases[] = {
        {"seed", [](World& w) { w.seed += 1; }, true},
        {"generation", [](World& w) { w.generation = 3; }, true},
        {"start x", [](World& w) { w.campPosition.x += 0.5; }, true},
        {"start z", [](World& w) { w.campPosition.z -= 0.5; }, true},
        {"camp flag", [](World& w) { w.campEnabled = !w.campEnabled; }, true},
        {"content revision", [](World& w) { w.contentRevision += 1; }, true},
        {"removed resource", [](World& w) { w.removedResources.insert(0x2000000000000123ull); }, true},
        {"start height", [](World& w) { w.campPosition.y += 3.0; }, false},
        {"player", [](World& w) { w.playerPosition.x += 3.0; }, false},
    };
    StreamDriver drive{*r, &world};
    drive.step(camp);
    // The changes pile up in one world and the counters keep running, so each case compares with
    // the values read just before its own change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t initial = r->streamStats.initialBuilds;
        const uint32_t completed = r->streamStats.completedBuilds;
        c.change(world);
        drive.step(camp);
        // A reset builds within the same step, like a first frame, so both counters rise at once
        // and the full set of tiles is there straight away.
        EXPECT_EQ(r->streamStats.initialBuilds, initial + (c.resets ? 1u : 0u));
        EXPECT_EQ(r->streamStats.completedBuilds, completed + (c.resets ? 1u : 0u));
        EXPECT_EQ(r->streamStats.activeTiles, 16u);
        // The new fingerprint is committed: a second frame changes nothing.
        drive.step(camp);
        EXPECT_EQ(r->streamStats.initialBuilds, initial + (c.resets ? 1u : 0u));
    }
}

TEST_F(WorldStreaming, AResetWhileABuildRunsDiscardsThatBuild)
{
    StreamDriver drive{*r, &world};
    drive.step(camp);
    // Far enough to share no tile with the old window: (2688 + 3000) / 384 is 14.8, which rounds
    // to region 15.
    const Vec3 far = camp + Vec3{3000.0, 0.0, 0.0};
    drive.step(far);
    ASSERT_TRUE(r->streamBuild.valid());
    // Changes the fingerprint while the build for the old seed is still held in streamBuild.
    world.seed += 7;
    drive.step(far);
    EXPECT_FALSE(r->streamBuild.valid());
    EXPECT_FALSE(r->heldBatch);
    // Still one, because the new world was built in the step itself and not by a second background
    // build.
    EXPECT_EQ(r->streamStats.backgroundBuilds, 1u);
    EXPECT_EQ(r->streamStats.initialBuilds, 2u);
    EXPECT_EQ(r->streamStats.completedBuilds, 2u);  // the discarded build never published
    EXPECT_EQ(r->committedSeed, world.seed);
    EXPECT_EQ(r->coarseRegionX, 15);
    // Only the new world's meshes remain, each with its origin.
    std::size_t meshes = 0;
    for (const ModelEntry& model : r->streamModels) {
        meshes += static_cast<std::size_t>(model.model.meshCount);
    }
    // Equal counts mean that the reset also dropped the origins of the old meshes. Leftover
    // entries would be keyed by addresses that are no longer in use.
    EXPECT_EQ(r->meshOrigins.size(), meshes);
}

}  // namespace
}  // namespace korvale
