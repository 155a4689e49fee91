// The horizon refresh and the distant-structure selection with the worker stopped,
// so the queue holds exactly what the refresh put there: the requested and kept
// sector distances, the turn and cell triggers, a running job, results of an old
// world, duplicates, and the fade, reach and settled height of one structure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_set>

#include "render/renderer/horizon_selection.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/scene_refresh.h"
#include "render/renderer/terrain_queries.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/terrain.h"

namespace korvale {
namespace {

using rendertest::streamWorld;

// Drives refreshScene by hand and reads the horizon queue directly. That works without locking
// because the worker has been joined in SetUp, so nothing else takes jobs or adds results.
class HorizonRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer = std::make_unique<Renderer>();
        r = renderer->impl.get();
        // Must come before the first refresh; a live worker would take jobs out of the queue that
        // the tests count.
        r->horizon.stopAndJoin();
        world = streamWorld(3);
    }

    // One frame from (x, z), 2 m up, looking along the yaw (degrees from +x towards +z).
    void refresh(double x, double z, float yawDegrees = 0.0f)
    {
        const float yaw = yawDegrees * 0.017453292f;
        Camera3D camera{};
        camera.position = {static_cast<float>(x), 2.0f, static_cast<float>(z)};
        // The target is one metre away at the camera's own height, so the view is level and the
        // yaw alone sets its direction.
        camera.target = {camera.position.x + std::cos(yaw), 2.0f, camera.position.z + std::sin(yaw)};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fovy = 60.0f;
        r->refreshScene(world, camera, 1920, 1080);
    }

    // Looks at waiting jobs only; a sector that is being worked on sits in horizon.current and is
    // not found here.
    bool queued(int32_t x, int32_t z) const
    {
        return std::any_of(r->horizon.jobs.begin(), r->horizon.jobs.end(),
                           [&](const SectorJob& job) { return job.sectorX == x && job.sectorZ == z; });
    }

    static PointOfInterest site(int32_t kind, double x, double z, uint64_t id)
    {
        PointOfInterest p;
        p.kind = kind;
        p.x = x;
        p.z = z;
        p.id = id;
        return p;
    }

    World world;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
};

// Checks both distances from half a metre inside and half a metre outside. The keep distance is
// about 1321 m longer than the ask distance, so a sector at the edge isn't dropped and asked for
// again with every small move.
TEST_F(HorizonRefresh, RequestsAndKeepsSectorsByTheHorizonRadius)
{
    struct Case {
        int32_t generation;
        double ask, keep;
    };
    for (const Case& c : {Case{3, 2527.04, 3848.0}, Case{4, 8727.04, 10048.0}}) {
        SCOPED_TRACE(c.generation);
        world = streamWorld(c.generation);
        // Sector (0, 0) has its centre at (512, 512); it is asked for from the
        // diagonal, where the sectors the horizon overlaps reach farthest.
        const double in = (c.ask - 0.5) / std::sqrt(2.0);
        // For generation 3 this is (2527.04 - 0.5) / sqrt(2) = 1786.5 m on each axis, which puts
        // the camera near (-1274.5, -1274.5) and 2526.54 m from the sector's centre.
        refresh(512.0 - in, 512.0 - in);
        EXPECT_TRUE(queued(0, 0));
        float last = 0.0f;
        for (const SectorJob& job : r->horizon.jobs) {
            const double dx = (job.sectorX + 0.5) * 1024.0 - (512.0 - in);
            const double dz = (job.sectorZ + 0.5) * 1024.0 - (512.0 - in);
            ASSERT_LE(std::sqrt(dx * dx + dz * dz), c.ask);
            // The queue runs from the smallest priority value upwards, so the front job is the
            // most urgent one.
            ASSERT_GE(job.priority, last);
            last = job.priority;
            // Jobs share the snapshot of the world they were made for, and do not refer to the
            // live world.
            ASSERT_EQ(job.world, r->horizon.snapshot);
        }
        const double out = (c.ask + 0.5) / std::sqrt(2.0);
        // This moves the camera by only 0.7 m per axis, too little to refill the queue. The turn
        // to 90 degrees forces the refill; without it the old job for (0, 0) would still be
        // listed.
        refresh(512.0 - out, 512.0 - out, 90.0f);
        EXPECT_FALSE(queued(0, 0));
        EXPECT_TRUE(queued(-1, -1));

        // A received sector stays up to the keep distance and goes beyond it.
        r->horizon.sectors[{0, 0}] = {site(10, 600.0, 600.0, 77)};
        // Now the camera stands on the row of the sector's centre, so its distance is the x
        // difference alone: 3847.5 m here for generation 3 and 3848.5 m in the next call.
        refresh(512.0 - (c.keep - 0.5), 512.0, 0.0f);
        EXPECT_EQ(r->horizon.sectors.count({0, 0}), 1u);
        refresh(512.0 - (c.keep + 0.5), 512.0, 90.0f);
        EXPECT_EQ(r->horizon.sectors.count({0, 0}), 0u);
    }
}

TEST_F(HorizonRefresh, RequeuesOnATurnOfMoreThanAboutThirtyTwoDegreesOrANewCell)
{
    refresh(100.0, 100.0, 0.0f);
    const int32_t rebuilt = r->horizon.reschedules;
    const std::size_t jobs = r->horizon.jobs.size();
    ASSERT_GT(jobs, 0u);
    // The missing job doubles as a marker: the queue stays one short until a refresh really fills
    // it again.
    r->horizon.jobs.pop_front();  // as if the worker had taken one
    refresh(100.0, 100.0, 30.0f);
    EXPECT_EQ(r->horizon.reschedules, rebuilt);
    EXPECT_EQ(r->horizon.jobs.size(), jobs - 1);
    // The turn is measured from the heading of the last refill, not from the last frame. This is
    // 60 degrees away from the call before but 30 from the refill at 0, so nothing happens.
    refresh(200.0, 200.0, -30.0f);  // same 256 m cell, 30 degrees the other way
    EXPECT_EQ(r->horizon.reschedules, rebuilt);
    refresh(100.0, 100.0, 40.0f);
    EXPECT_EQ(r->horizon.reschedules, rebuilt + 1);
    // Back at the first position the same sectors are in range, so the refill restores the full
    // count, including the job taken out above.
    EXPECT_EQ(r->horizon.jobs.size(), jobs);
    // The heading stays at 40 degrees, so crossing x = 256 is the sole trigger here.
    refresh(300.0, 100.0, 40.0f);  // the next cell east
    EXPECT_EQ(r->horizon.reschedules, rebuilt + 2);
    EXPECT_TRUE(r->horizonWorkPending);
}

TEST_F(HorizonRefresh, ASectorWhoseJobIsRunningIsNotQueuedAgain)
{
    refresh(100.0, 100.0);
    // Copied, because the next refresh rebuilds the queue and a reference to its front would not
    // survive that.
    const SectorJob first = r->horizon.jobs.front();
    r->horizon.current =
        CurrentSectorJob{first.sectorX, first.sectorZ, first.generation, first.priority, first.world};
    // Each call in this test turns by 90 degrees, which forces a refill; the running job has to be
    // left out while that happens.
    refresh(100.0, 100.0, 90.0f);
    EXPECT_FALSE(queued(first.sectorX, first.sectorZ));
    EXPECT_TRUE(r->horizonWorkPending);
    // A default job stands for an idle worker, after which the sector may be queued again.
    r->horizon.current = CurrentSectorJob{};
    refresh(100.0, 100.0, 180.0f);
    EXPECT_TRUE(queued(first.sectorX, first.sectorZ));
}

TEST_F(HorizonRefresh, ResultsOfAnotherWorldAreNeverMerged)
{
    refresh(100.0, 100.0);
    // Results carry the generation their job was made under, and the merge compares it with this
    // counter.
    const uint64_t generation = r->horizon.horizonGeneration;
    r->horizon.results.push_back(SectorResult{0, 0, generation, {site(10, 600.0, 600.0, 1)}});
    refresh(100.0, 100.0);
    EXPECT_EQ(r->horizon.sectors.count({0, 0}), 1u);
    EXPECT_EQ(r->horizon.sectorsReceived, 1);

    // Put in under the old generation and still waiting when the world changes, so it has to be
    // thrown away together with the sectors already merged.
    r->horizon.results.push_back(SectorResult{1, 0, generation, {site(10, 1600.0, 600.0, 2)}});
    world.seed += 1;
    refresh(100.0, 100.0);
    EXPECT_EQ(r->horizon.horizonGeneration, generation + 1);
    EXPECT_TRUE(r->horizon.sectors.empty());
    EXPECT_EQ(r->horizon.sectorsReceived, 0);
    EXPECT_EQ(r->horizon.snapshot->seed, world.seed);
    EXPECT_TRUE(r->horizon.results.empty());

    // Plays a worker that delivers late: the first result belongs to the world before the change
    // and is ignored, the second carries the new generation and is merged.
    r->horizon.results.push_back(SectorResult{2, 0, generation, {site(10, 2600.0, 600.0, 3)}});
    r->horizon.results.push_back(SectorResult{3, 0, generation + 1, {site(10, 3600.0, 600.0, 4)}});
    refresh(100.0, 100.0);
    EXPECT_EQ(r->horizon.sectors.count({2, 0}), 0u);
    EXPECT_EQ(r->horizon.sectors.count({3, 0}), 1u);
}

TEST_F(HorizonRefresh, ASiteListedTwiceIsOfferedAndDrawnOnce)
{
    const PointOfInterest twice = site(10, 1100.0, 100.0, 0x1000000000000042ull);
    r->nearbySites = {twice};
    refresh(100.0, 100.0);
    // The first site is also in nearbySites. Its x of 1100 floors to sector 1, so it arrives by
    // both routes with the same id.
    r->horizon.sectors[{1, 0}] = {twice, site(10, 1200.0, 300.0, 0x1000000000000043ull)};
    refresh(100.0, 100.0);
    // Three listings but two different sites, and the duplicate is not even counted as a
    // candidate.
    EXPECT_EQ(r->horizonCandidates, 2);
    EXPECT_EQ(r->horizonEntryCount, 2);
    EXPECT_EQ(r->horizonNearSites, 1);
    EXPECT_EQ(r->horizonSectorCount, 1);
    ASSERT_EQ(r->horizonEntries.size(), 2u);
    EXPECT_EQ(r->horizonEntries[0].site.id, twice.id);
    // The farthest is the second site, seen from (100, 100): 1100 m by 200 m, or about 1118 m.
    EXPECT_NEAR(r->horizonFarthestDrawn, std::hypot(1100.0, 200.0), 0.1);
}

// Lists a block of nine sectors and requires each key to turn up once, so neighbouring sectors
// neither share nor repeat a site.
TEST(SectorListing, EverySiteBelongsToTheOneSectorItsPositionFloorsTo)
{
    const World world = streamWorld(3);
    std::set<uint64_t> seen;
    int sites = 0;
    for (int32_t x = 1; x <= 3; ++x) {
        // The row at -1 matters: a z of -10 must floor to sector -1, whereas truncation would put
        // it in sector 0.
        for (int32_t z = -1; z <= 1; ++z) {
            for (const PointOfInterest& p : listSectorStructures(world, x, z)) {
                EXPECT_EQ(std::floor(p.x / 1024.0), x);
                EXPECT_EQ(std::floor(p.z / 1024.0), z);
                EXPECT_TRUE(seen.insert(horizonStructureKey(p)).second);
                ++sites;
            }
        }
    }
    // Without any site the checks in the loops would pass without having tested anything.
    EXPECT_GT(sites, 0);
}

TEST(HorizonSelection, FadesByDistanceAndProjectedSizeAndSettlesOnTheFarSurface)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    r.horizon.stopAndJoin();
    const World world = streamWorld(4);
    // The far surface is looked up for this region; the expected offset below must use the same 7
    // and 2.
    r.coarseRegionX = 7;
    r.coarseRegionZ = 2;
    HorizonView view;
    view.camera = {0.0f, 2.0f, 0.0f};
    view.forward = {1.0f, 0.0f, 0.0f};
    view.right = {0.0f, 0.0f, 1.0f};
    view.up = {0.0f, 1.0f, 0.0f};
    // A half-angle tangent of 1 shows as much to each side as the distance ahead, times 16/9
    // across. At 1000 m that is about 1778 m, so a site at z = 3000 is outside.
    view.tanHalfFov = 1.0f;
    view.aspect = 16.0f / 9.0f;
    struct Case {
        const char* name;
        int32_t kind;
        double x, z;
        // Pixels spanned by one metre at a distance of one metre. The 4 m box at 1000 m with 562.5
        // spans 4 * 562.5 / 1000 = 2.25 pixels. The cases near 8000 m use 20000, which leaves over
        // 9 pixels, so distance alone decides them.
        float pixelScale;
        // Moves the near limit: at level 0 the building site is already drawn at 180 m, at level 1
        // it is not.
        int32_t detailLevel;
        float alpha;  // 0 = not drawn
    };
    // The fixed box of kinds 10 and 14 is 4 m across and 3 or 3.7 m high, centred 1 m up.
    const Case cases[] = {
        {"building site ahead", 10, 1000.0, 2.0, 2000.0f, 1, 1.0f},
        {"at 7500 m", 10, 7500.0, 2.0, 20000.0f, 1, 0.5f},
        {"beyond 8000 m", 10, 8100.0, 2.0, 20000.0f, 1, 0.0f},
        {"2.25 pixels tall", 10, 1000.0, 2.0, 562.5f, 1, 0.5f},
        {"1.5 pixels tall", 10, 1000.0, 2.0, 375.0f, 1, 0.0f},
        {"building site at 180 m, low detail", 10, 180.0, 2.0, 2000.0f, 0, 1.0f},
        {"building site at 180 m", 10, 180.0, 2.0, 2000.0f, 1, 0.0f},
        {"timber house at 280 m", 14, 280.0, 2.0, 2000.0f, 1, 0.0f},
        {"timber house at 320 m", 14, 320.0, 2.0, 2000.0f, 1, 1.0f},
        {"behind the camera", 10, -1000.0, 2.0, 2000.0f, 1, 0.0f},
        {"far outside the view", 10, 1000.0, 3000.0, 2000.0f, 1, 0.0f},
        {"a kind without a far model", 4, 1000.0, 2.0, 2000.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.horizonEntries.clear();
        r.horizonCandidates = 0;
        // Every case uses the id 99, so an offset remembered for the previous position would
        // otherwise be used again here.
        r.settleOffsets.clear();
        r.detailLevel = c.detailLevel;
        view.pixelScale = c.pixelScale;
        std::unordered_set<uint64_t> seen;
        PointOfInterest p;
        p.kind = c.kind;
        p.x = c.x;
        p.y = 1.0;
        p.z = c.z;
        p.id = 99;
        selectHorizonStructure(p, seen, r, world, view);
        // Offered a second time with the same set, the site must be turned away. The count of one
        // also holds for sites that are not drawn, so counting comes before the distance, size and
        // view tests.
        selectHorizonStructure(p, seen, r, world, view);
        EXPECT_EQ(r.horizonCandidates, 1);
        if (c.alpha == 0.0f) {
            EXPECT_TRUE(r.horizonEntries.empty());
            continue;
        }
        ASSERT_EQ(r.horizonEntries.size(), 1u);
        const HorizonEntry& e = r.horizonEntries[0];
        EXPECT_NEAR(e.alpha, c.alpha, 1e-3f);
        EXPECT_EQ(e.unsettledY, 1.0f);
        // The site is shifted by the difference between the coarse surface and the true ground. If
        // the coarse surface lay 0.4 m lower, the site would go from 1.0 to 0.6 while unsettledY
        // kept 1.0.
        const float offset = lodSurfaceHeight(world, 7, 2, c.x, c.z) - terrainHeight(world.seed, 4, c.x, c.z);
        EXPECT_NEAR(e.site.y, 1.0 + offset, 1e-5);
        EXPECT_EQ(r.settleOffsets.count(99), 1u);
    }
}

}  // namespace
}  // namespace korvale
