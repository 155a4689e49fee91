// Statistics and frame reports: the streaming flags the terrain wait relies on, the
// cache counters, the triangle sum, the remote rebuild counter, the bandit rig report
// and the completion of the first-person report.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "render/renderer/model_library.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/renderer_statistics.h"
#include "sim/creatures/bandit.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/world.h"

namespace korvale {
namespace {

using rendertest::coarseCentre;
using rendertest::StreamDriver;
using rendertest::streamWorld;

// A CPU-only model over caller-owned arrays; the test empties the slot it goes in
// before the renderer is destroyed.
struct FakeModel {
    // The model points at this object's own mesh, and the mesh at these two arrays. A FakeModel
    // therefore has to stay where it was built, and a Model copied out of it still reads these
    // arrays.
    std::vector<float> positions;
    std::vector<float> normals;
    Mesh mesh{};
    Model model{};
    // Builds three vertices per triangle and no index list. All points lie on the x axis, so the
    // triangles have no area; the tests need their counts, coordinates and normals, not a visible
    // shape.
    FakeModel(int triangles, Vector3 normal)
    {
        const int vertices = 3 * triangles;
        for (int i = 0; i < vertices; ++i) {
            positions.insert(positions.end(), {static_cast<float>(i), 0.0f, 0.0f});
            normals.insert(normals.end(), {normal.x, normal.y, normal.z});
        }
        mesh.vertexCount = vertices;
        mesh.triangleCount = triangles;
        // Taken after the loop, because inserting into a vector can move its storage and leave an
        // earlier pointer dangling.
        mesh.vertices = positions.data();
        mesh.normals = normals.data();
        model.meshCount = 1;
        model.meshes = &mesh;
    }
};

// Runs one build to its end, starts a second by moving and looks at the flag while that build is
// still outstanding.
TEST(RendererStatistics, PreparingIsSetExactlyWhileABuildRunsAndUploadsDrainToZero)
{
    const World world = streamWorld(2);
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    StreamDriver drive{r, &world};
    EXPECT_FALSE(renderer.streamingStats().preparing);
    const Vec3 camp = coarseCentre(7, 2);
    drive.settle(camp);
    EXPECT_FALSE(renderer.streamingStats().preparing);
    EXPECT_EQ(renderer.streamingStats().pendingUploads, 0u);

    // The first settle has finished, so a single step after a 250 m move is enough to start the
    // next build. The assertion on streamBuild makes sure the flag is read while that build is
    // pending.
    const Vec3 moved = camp + Vec3{250.0, 0.0, 0.0};
    drive.step(moved);
    ASSERT_TRUE(r.streamBuild.valid());
    EXPECT_TRUE(renderer.streamingStats().preparing);
    drive.settle(moved);
    const TerrainStreamStats settled = renderer.streamingStats();
    EXPECT_FALSE(settled.preparing);
    EXPECT_EQ(settled.pendingUploads, 0u);
    // One build for the camp and one for the moved position; the move must not have started any
    // more than that.
    EXPECT_EQ(settled.completedBuilds, 2u);
    EXPECT_GT(settled.activeTiles, 0u);
}

TEST(RendererStatistics, CountersOfAFreshRendererAreZeroAndUnknownIdsGiveZero)
{
    Renderer renderer;
    EXPECT_EQ(renderer.triangleCount(), 0u);
    EXPECT_EQ(renderer.visibleRemoteActorCount(), 0);
    EXPECT_EQ(renderer.remoteActorRebuildCount(42), 0);
    EXPECT_EQ(renderer.resolvedSurfaceCount(), 0);
    const RendererCacheStats cache = renderer.cacheStats();
    // The limit is a fixed setting and not a count, so it is there before anything has been
    // cached.
    EXPECT_EQ(cache.weatheredLimit, 48);
    EXPECT_EQ(cache.weatheredModels, 0);
    EXPECT_EQ(cache.weatheredVertexBytes, 0u);

    const EnemyRigReport rigs = renderer.enemyRigReport();
    // Without rigs the report still has defined values: finite, a height range of 0 to 0 and no
    // hashes.
    EXPECT_EQ(rigs.rigs, 0);
    EXPECT_TRUE(rigs.finite);
    EXPECT_EQ(rigs.lowestY, 0.0f);
    EXPECT_EQ(rigs.highestY, 0.0f);
    EXPECT_TRUE(rigs.hashes.empty());
}

TEST(RendererStatistics, CacheStatsCountWeatheredVerticesWithBothDistanceCopies)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    FakeModel medium(4, {0.0f, 1.0f, 0.0f});
    FakeModel far(2, {0.0f, 1.0f, 0.0f});
    FakeModel base(10, {0.0f, 1.0f, 0.0f});
    FakeModel lone(1, {0.0f, 1.0f, 0.0f});
    r.weatheredModels.push_back(std::make_unique<WeatheredModel>());
    r.weatheredModels.back()->model = base.model;
    // The key is the address of the model inside the cache entry, not that of base.model. The
    // entry sits behind a unique_ptr, so the address holds when the next push_back moves the
    // vector's storage.
    r.lodPairs[&r.weatheredModels.back()->model] = LodPair{medium.model, far.model};
    r.weatheredModels.push_back(std::make_unique<WeatheredModel>());  // no distance copies
    r.weatheredModels.back()->model = lone.model;
    // Set apart from the two entries above: the build counter reports work done and need not match
    // the number of models held.
    r.weatheredBuilds = 5;
    r.modelBounds.resize(3);
    r.thumbnails.resize(2);

    const RendererCacheStats stats = renderer.cacheStats();
    EXPECT_EQ(stats.weatheredModels, 2);
    EXPECT_EQ(stats.weatheredBuilds, 5);
    EXPECT_EQ(stats.bounds, 3);
    EXPECT_EQ(stats.itemIcons, 2);
    // Vertices times 44 bytes: 10 triangles give 30, the distance copies of 4 and 2 triangles give
    // 12 and 6, and the lone model gives 3. That makes 51 vertices, or 2244 bytes.
    EXPECT_EQ(stats.weatheredVertexBytes, 44u * (30u + 12u + 6u + 3u));

    // The fake models are declared after the renderer and so are destroyed before it. The caches
    // must let go of them here, and the pairs go first because their keys point into the weathered
    // models.
    r.thumbnails.clear();
    r.lodPairs.clear();
    r.weatheredModels.clear();
}

TEST(RendererStatistics, FirstPersonReportSumsTheHeldModelsAndFoldsTheirChecks)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    const Vector3 up{0.0f, 1.0f, 0.0f};
    // Every model has a different triangle count, so a total taken from the wrong slot would show.
    FakeModel wrench(5, up);
    FakeModel saw(7, up);
    FakeModel machete(11, up);
    FakeModel shotgun(13, up);
    FakeModel dummy(17, up);
    // Slots 58, 59 and 60 each feed a triangle count of their own, while 53 and 56 are expected to
    // show up as the two tool models.
    r.partKindModels[53].model = wrench.model;
    r.partKindModels[56].model = saw.model;
    r.partKindModels[58].model = machete.model;
    r.partKindModels[59].model = shotgun.model;
    r.partKindModels[60].model = dummy.model;
    r.firstPersonReport.tracersDrawn = 3;
    r.firstPersonReport.macheteTriangles = 999;  // replaced, not added to

    // The report mixes two sources: tracersDrawn is passed on from the stored report, while the
    // triangle counts are taken afresh from the model slots.
    FirstPersonReport report = renderer.firstPersonReport();
    EXPECT_EQ(report.macheteTriangles, 11);
    EXPECT_EQ(report.shotgunTriangles, 13);
    EXPECT_EQ(report.dummyTriangles, 17);
    EXPECT_EQ(report.toolModels, 2);
    EXPECT_EQ(report.tracersDrawn, 3);
    EXPECT_TRUE(report.modelsFinite);
    EXPECT_TRUE(report.modelNormalsValid);

    // A short normal fails the normal check only; a NaN position fails finiteness.
    saw.normals[4] = 0.5f;
    // The slots hold copies of the Model structs that still point at the fakes' arrays, so an edit
    // to an array shows in the next report without filling the slot again.
    report = renderer.firstPersonReport();
    EXPECT_TRUE(report.modelsFinite);
    EXPECT_FALSE(report.modelNormalsValid);
    // Put back first, so that the next report can fail through the position alone. Index 4 is the
    // y of the second vertex; index 7 below is the y of the third.
    saw.normals[4] = 1.0f;
    dummy.positions[7] = std::numeric_limits<float>::quiet_NaN();
    report = renderer.firstPersonReport();
    EXPECT_FALSE(report.modelsFinite);
    EXPECT_TRUE(report.modelNormalsValid);

    // As above, the fakes die before the renderer, so their slots are emptied while the arrays
    // still exist.
    for (int32_t kind : {53, 56, 58, 59, 60}) {
        r.partKindModels[static_cast<std::size_t>(kind)].model = Model{};
    }
}

// Puts a renderer on top of the window fixture, with the camera at the origin so that figures
// placed a few metres away count as near.
class RendererStatisticsWindow : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        renderer = std::make_unique<Renderer>();
        r = renderer->impl.get();
        r->cameraPosition = {0.0f, 0.0f, 0.0f};
    }
    std::unique_ptr<Renderer> renderer;
    // Borrowed from renderer, and valid for as long as that object lives.
    Renderer::Impl* r = nullptr;
};

TEST_F(RendererStatisticsWindow, RemoteRebuildsGrowByOnePerFrameNearbyAndTrianglesCountOnlySeenFigures)
{
    World world;
    RemoteActor walker;
    walker.characterId = 7;
    walker.position = Vec3{20.0, 0.0, 0.0};
    walker.yaw = 1.0f;
    std::vector<RemoteActor> actors = {walker};
    double now = 10.0;
    // The first update creates the view and already counts at least one rebuild, so the loop below
    // is measured against this value and not against zero.
    r->updateRemoteActors(world, &actors, now);
    const int32_t before = renderer->remoteActorRebuildCount(7);
    EXPECT_GT(before, 0);
    for (int frame = 0; frame < 12; ++frame) {
        now += 1.0 / 60.0;
        // 0.02 m in a sixtieth of a second is a walk of 1.2 m/s, which changes the pose in each of
        // the twelve frames.
        actors[0].position.z += 0.02;  // walking
        r->updateRemoteActors(world, &actors, now);
    }
    EXPECT_EQ(renderer->remoteActorRebuildCount(7), before + 12);
    EXPECT_EQ(renderer->remoteActorRebuildCount(8), 0);
    EXPECT_EQ(renderer->visibleRemoteActorCount(), 1);
    EXPECT_EQ(renderer->cacheStats().remoteRigs, 1);

    const RemoteActorView& view = r->remoteActors.at(7);
    const uint32_t figure = static_cast<uint32_t>(triangleCount(view.avatar.body.model)
                                                  + triangleCount(view.avatar.head.model));
    ASSERT_GT(figure, 0u);
    // A made-up terrain share, which lets the sum be split again: 1000 for the terrain plus the
    // body and head of the one figure.
    r->residentTriangles = 1000;
    EXPECT_EQ(renderer->triangleCount(), 1000u + figure);
    // Clearing the flag leaves the view and its meshes in place, so the drop in both numbers comes
    // from visibility alone.
    r->remoteActors.at(7).seen = false;
    EXPECT_EQ(renderer->triangleCount(), 1000u);
    EXPECT_EQ(renderer->visibleRemoteActorCount(), 0);
}

TEST_F(RendererStatisticsWindow, EnemyRigReportCountsDownedRigsAndHashesEachPose)
{
    World world;
    Bandit standing;
    standing.id = 11;
    standing.position = Vec3{0.0, 0.0, -8.0};
    // A copy of the standing bandit, so the two hashes can differ through pose and place but not
    // through other settings.
    Bandit dead = standing;
    dead.id = 12;
    dead.position = Vec3{3.0, 0.0, -8.0};
    dead.health = 0.0f;
    dead.state = BanditState::Dead;
    dead.corpseAge = 0.5f;
    world.bandits = {standing, dead};
    r->updateBandits(world, 1.0);

    const EnemyRigReport report = renderer->enemyRigReport();
    EXPECT_EQ(report.rigs, 2);
    EXPECT_EQ(report.downedRigs, 1);
    // The report's total is the sum of the counters kept by the single actors.
    EXPECT_EQ(report.rebuilds, r->banditActors.at(11).refreshCount + r->banditActors.at(12).refreshCount);
    EXPECT_TRUE(report.finite);
    ASSERT_EQ(report.hashes.size(), 2u);
    // A hash still equal to the seed would mean that no geometry had been folded into it.
    EXPECT_NE(report.hashes.at(11), geometryHashSeed);
    EXPECT_NE(report.hashes.at(11), report.hashes.at(12));  // standing and fallen differ
    // Lifted onto the ground: the feet near y 0, a standing head well above.
    EXPECT_NEAR(report.lowestY, 0.0f, 0.1f);
    EXPECT_GT(report.highestY, 1.4f);
    EXPECT_LT(report.highestY, 2.3f);

    // The same poses give the same hashes.
    EXPECT_EQ(renderer->enemyRigReport().hashes, report.hashes);
    EXPECT_EQ(report.settledRigs, 0);  // half a second dead: still falling

    // Once the fall is over the body settles: one last rebuild, then none.
    world.bandits[1].corpseAge = 1.4f;
    r->updateBandits(world, 2.0);
    const EnemyRigReport settled = renderer->enemyRigReport();
    EXPECT_EQ(settled.settledRigs, 1);
    const int32_t settledBuilds = r->banditActors.at(12).refreshCount;
    // The corpse goes on ageing from 1.4 to 2.0 s, yet the counter stands still: a settled body is
    // no longer rebuilt.
    world.bandits[1].corpseAge = 2.0f;
    r->updateBandits(world, 3.0);
    EXPECT_EQ(r->banditActors.at(12).refreshCount, settledBuilds);
    EXPECT_EQ(renderer->enemyRigReport().settledRigs, 1);
}

}  // namespace
}  // namespace korvale
