// Generated content is part of a world's identity: the same seed and generator
// must give the same world on every machine and in every release. These digests
// of whole blocks of content were taken from output checked bit for bit against
// an independent calculation; any change to a draw, salt, constant, table or
// rounding changes one of them. A failure prints the new table rows: update them
// only for a deliberate change of generated content.

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/building_layout.h"
#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "tests/support/bit_digest.h"
#include "world/region_prefetcher.h"
#include "world/random.h"
#include "world/road_regions.h"
#include "world/terrain.h"
#include "world/trees_boulders.h"
#include "world/world.h"
#include "world/world_tiles.h"

namespace korvale {
namespace {

// A 64-bit digest of a sequence of values; its own mixing, so that a change to
// the generators' hash cannot hide in the digest.
class Digest : public test::BitDigest {
public:
    Digest() : BitDigest(0x6a09e667f3bcc908ULL) {}
    using BitDigest::add;
    void add(const PointOfInterest& p)
    {
        add(p.kind);
        add(p.x);
        add(p.y);
        add(p.z);
        add(p.id);
    }
    void add(const WorldItem& i)
    {
        add(i.id);
        add(i.partKind);
        add(i.x);
        add(i.y);
        add(i.z);
        add(i.kind);
        add(i.count);
        add(i.fixedInPlace);
        add(i.measurements.x);
        add(i.measurements.y);
        add(i.measurements.z);
        add(i.condition);
        add(i.yaw);
        add(i.pitch);
        add(i.roll);
        add(i.finish.weatherSeed);
        add(i.finish.wearA);
        add(i.finish.wearB);
        add(i.finish.cropOrigin.x);
        add(i.finish.cropOrigin.y);
        add(i.finish.cropSize.x);
        add(i.finish.cropSize.y);
        add(i.loadedShells);
        add(i.fluid.water);
        add(i.fluid.gasoline);
        add(i.fluid.diesel);
        add(i.fluid.oil);
        add(i.fluid.stored);
    }
    void add(const WorldTree& t)
    {
        add(t.id);
        add(t.x);
        add(t.y);
        add(t.z);
        add(t.scale);
        add(t.yaw);
    }
    void add(const WorldProp& p)
    {
        add(p.id);
        add(p.kind);
        add(p.position);
        add(p.size);
        add(p.yaw);
        add(p.condition);
        add(p.pitch);
        add(p.roll);
    }
    void add(const Boulder& b)
    {
        add(b.x);
        add(b.y);
        add(b.z);
        add(b.sizeX);
        add(b.sizeY);
        add(b.sizeZ);
        add(b.shapeSeed);
    }
    void add(const RoadPoint& p)
    {
        add(p.x);
        add(p.y);
        add(p.z);
        add(p.halfWidth);
        add(p.fade);
    }
    void add(const RoadSegment& s)
    {
        add(s.id);
        add(s.points);
        add(s.roadClass);
        add(s.startId);
        add(s.endId);
        add(s.pathKey);
    }
    template <typename T>
    void add(const std::vector<T>& list)
    {
        add(static_cast<uint64_t>(list.size()));
        for (const T& v : list) {
            add(v);
        }
    }
};

World worldOf(uint32_t seed, int generation)
{
    World world = generatorWorld(seed, generation, 8);
    world.campEnabled = false;
    world.campPosition = {1.0e5, 0, 1.0e5};
    return world;
}

// A block of 7 x 7 tiles around the origin.
void digestTiles(Digest& d, uint32_t seed, int generation)
{
    for (int32_t tz = -3; tz <= 3; ++tz) {
        for (int32_t tx = -3; tx <= 3; ++tx) {
            const TileContent& tile = worldTileContent(seed, tx, tz, generation);
            d.add(tile.sites);
            d.add(tile.items);
            d.add(tile.trees);
        }
    }
}

// A block of 7 x 7 cells, then the first three cells further out that draw an oasis.
void digestCells(Digest& d, uint32_t seed, int generation)
{
    for (int32_t cz = -3; cz <= 3; ++cz) {
        for (int32_t cx = -3; cx <= 3; ++cx) {
            d.add(cellData(seed, generation, cx, cz)->sites);
        }
    }
    int oases = 0;
    for (int32_t cz = -60; cz <= 60 && oases < 3; ++cz) {
        for (int32_t cx = -60; cx <= 60 && oases < 3; ++cx) {
            const uint64_t base = static_cast<uint64_t>(seed) ^ (gridKey(cx, cz) | 0x1000000000000200ULL);
            if (mix64(base + 733) % 384 == 0) {
                ++oases;
                d.add(cellData(seed, generation, cx, cz)->sites);
            }
        }
    }
}

// The area sites of about 10 x 10 areas.
void digestAreas(Digest& d, uint32_t seed, int generation)
{
    const World world = worldOf(seed, generation);
    for (double z : {-4000.0, -1600.0, 800.0, 3200.0}) {
        for (double x : {-4000.0, -1600.0, 800.0, 3200.0}) {
            d.add(areaPointsOfInterestNear(world, 1200.0f, {x, 0, z}));
        }
    }
}

void digestCampOases(Digest& d, uint32_t seed, int generation)
{
    World world = worldOf(seed, generation);
    world.campEnabled = true;
    for (const Vec3& camp : {Vec3{0, 0, 0}, Vec3{2738.73, -0.456, 710.46}, Vec3{-5100, 3.0, 2200}}) {
        world.campPosition = camp;
        for (const PointOfInterest& site : cellPointsOfInterestNear(world, 1200.0f, camp)) {
            if (site.id == campOasisId) {
                d.add(site);
            }
        }
    }
}

// Heights over a 12 km square: every band, ridge and knot of the terrain
// crosses it, and about a quarter of the points lie within a knot's radius.
void digestTerrain(Digest& d, uint32_t seed, int generation)
{
    for (int i = 0; i < 96; ++i) {
        for (int j = 0; j < 96; ++j) {
            const double x = -6000.0 + 125.7 * i;
            const double z = -6000.0 + 125.3 * j;
            d.add(terrainHeight(seed, generation, x, z));
        }
    }
}

// Sites after the conflict test, and what lies around them: pickups, items,
// props, trees and boulders.
void digestSurroundings(Digest& d, uint32_t seed, int generation)
{
    const World world = worldOf(seed, generation);
    const std::vector<PointOfInterest> sites = world.pointsOfInterestNear(1200.0f, {0, 0, 0});
    d.add(sites);
    int visited = 0;
    for (const PointOfInterest& site : sites) {
        if (visited == 8) {
            break;
        }
        ++visited;
        const Vec3 at{site.x, site.y, site.z};
        d.add(world.pickupsNear(40.0f, at));
        d.add(world.worldItemsNear(40.0f, at));
        d.add(world.propsNear(30.0f, at));
        d.add(world.treesNear(60.0f, at));
        d.add(world.bouldersNear(60.0f, at));
    }
}

void digestRoads(Digest& d, uint32_t seed, int generation)
{
    const World world = worldOf(seed, generation);
    for (const Vec3& at : {Vec3{0, 0, 0}, Vec3{2300, 0, -1700}}) {
        const std::vector<RoadSegment> segments = world.roadSegmentsNear(900.0f, at);
        d.add(segments);
        // The ground of the road surfaces, at points along the roads and beside them.
        for (const RoadSegment& segment : segments) {
            for (const RoadPoint& p : segment.points) {
                d.add(world.groundHeight(p.x + 1.3, p.z - 0.7));
            }
        }
    }
}

struct Pin {
    const char* what;
    uint32_t seed;
    int generation;
    uint64_t digest;
};

uint64_t digestOf(const std::string& what, uint32_t seed, int generation)
{
    static const std::vector<std::pair<std::string, void (*)(Digest&, uint32_t, int)>> parts = {
        {"tiles", digestTiles},   {"cells", digestCells},     {"areas", digestAreas},
        {"camp oases", digestCampOases}, {"terrain", digestTerrain}, {"surroundings", digestSurroundings},
        {"roads", digestRoads},
    };
    for (const auto& [name, digest] : parts) {
        if (name == what) {
            // A new thread starts with empty per-thread caches: a cache may rightly
            // answer a camp a millimetre away with its neighbour's oasis, so what
            // other tests asked before must not count here.
            Digest d;
            std::thread([&, digest = digest] { digest(d, seed, generation); }).join();
            return d.value();
        }
    }
    ADD_FAILURE() << "no digest named " << what;
    return 0;
}

const Pin pins[] = {
    {"tiles", 1977, 2, 0x21f6ad3a5e4713a1ULL},
    {"tiles", 1977, 3, 0x086e401387b5a6c1ULL},
    {"tiles", 1977, 4, 0xf0b28c1c706b9441ULL},
    {"tiles", 4242, 2, 0xb510ed25f1a44b7fULL},
    {"tiles", 4242, 3, 0x8af7cc7c6c268de4ULL},
    {"tiles", 4242, 4, 0x244430f428607e12ULL},
    {"cells", 1977, 2, 0x1f5c339420b93ae4ULL},
    {"cells", 1977, 3, 0x1f5c339420b93ae4ULL},
    {"cells", 1977, 4, 0x47a4e873d80b1b73ULL},
    {"cells", 4242, 2, 0x369301e40631d02eULL},
    {"cells", 4242, 3, 0x41e5ca54c59681d1ULL},
    {"cells", 4242, 4, 0xacb5c779f3ba9d18ULL},
    {"areas", 1977, 2, 0xcc35d39c8d851627ULL},
    {"areas", 1977, 3, 0xcc35d39c8d851627ULL},
    {"areas", 1977, 4, 0xd7db4c9e8f23326aULL},
    {"areas", 4242, 2, 0xf07225643c62cd86ULL},
    {"areas", 4242, 3, 0xf07225643c62cd86ULL},
    {"areas", 4242, 4, 0xc177857dd71ac9e3ULL},
    {"camp oases", 1977, 2, 0xcbd741813810dd66ULL},
    {"camp oases", 1977, 3, 0x263cd97d40e1489eULL},
    {"camp oases", 1977, 4, 0x630d3f55b0745438ULL},
    {"camp oases", 4242, 2, 0xea997c044ab7e72aULL},
    {"camp oases", 4242, 3, 0xea997c044ab7e72aULL},
    {"camp oases", 4242, 4, 0xd4b282c6f7dd2480ULL},
    {"terrain", 1977, 2, 0x07d85625dae2c40dULL},
    {"terrain", 1977, 3, 0x09cdc79e1baf6ef8ULL},
    {"terrain", 1977, 4, 0xc0661ba70294501fULL},
    {"terrain", 4242, 2, 0x597b0e8f23d7ede3ULL},
    {"terrain", 4242, 3, 0xb09679add9e51dd5ULL},
    {"terrain", 4242, 4, 0x5b5b11f80b6fdbcbULL},
    {"surroundings", 1977, 2, 0xed4a4e3d3a27430aULL},
    {"surroundings", 1977, 3, 0x586f4db00dff3510ULL},
    {"surroundings", 1977, 4, 0x761a6897269f1513ULL},
    {"surroundings", 4242, 2, 0x2a5cd00757bb320bULL},
    {"surroundings", 4242, 3, 0x7e68d9d59b985c5dULL},
    {"surroundings", 4242, 4, 0x741bc426dc1a6346ULL},
    {"roads", 1977, 2, 0x405b5169f885eb6dULL},
    {"roads", 1977, 3, 0x405b5169f885eb6dULL},
    {"roads", 1977, 4, 0x7a0ad135383cc55bULL},
    {"roads", 4242, 2, 0x6891627d9c5dbcffULL},
    {"roads", 4242, 3, 0x6891627d9c5dbcffULL},
    {"roads", 4242, 4, 0x8fc59fb1df688a5dULL},
};

TEST(GeneratedContent, MatchesItsPinnedDigests)
{
    std::string update;
    for (const Pin& pin : pins) {
        SCOPED_TRACE(testing::Message() << pin.what << " seed " << pin.seed << " gen " << pin.generation);
        const uint64_t now = digestOf(pin.what, pin.seed, pin.generation);
        EXPECT_EQ(now, pin.digest);
        char row[128];
        std::snprintf(row, sizeof row, "    {\"%s\", %" PRIu32 ", %d, 0x%016" PRIx64 "ULL},\n", pin.what, pin.seed,
                      pin.generation, now);
        update += row;
    }
    if (HasFailure()) {
        std::printf("Digests of today's content:\n%s", update.c_str());
    }
}

TEST(GeneratedContent, RoadsAreTheSameWhenPrefetched)
{
    // The road digests again, with a prefetcher filling the regions they read on its
    // worker: for seed 1977 before the queries, for seed 4242 while they run. Each
    // world is asked once here, so its regions come from the worker or from a race
    // with it, and must digest to the pins taken from generation on demand.
    const PrefetchMover movers[] = {{0.0, 0.0, -30.0, -30.0}, {2300.0, -1700.0, -50.0, 0.0}};
    for (const Pin& pin : pins) {
        if (std::string(pin.what) != "roads") {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "seed " << pin.seed << " gen " << pin.generation);
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t filled = 0;
        const std::size_t budget = prefetchRegionBudget(4);
        RegionPrefetcher prefetcher(budget, [&](const PrefetchRegion& region) {
            fillPrefetchRegion(region);
            std::lock_guard<std::mutex> lock(mutex);
            ++filled;
            changed.notify_all();
        });
        prefetcher.update(pin.seed, pin.generation, movers);
        if (pin.seed == 1977) {
            const std::size_t wanted = prefetchRegionsFor(pin.seed, pin.generation, movers, budget).size();
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return filled == wanted; });
        }
        EXPECT_EQ(digestOf(pin.what, pin.seed, pin.generation), pin.digest);
    }
}

TEST(GeneratedContent, HeightsWithinKnotRadiiArePinned)
{
    // Generation 4 points where a band swells or pinches at a knot: a knot's
    // radius, position or shape changes these heights.
    struct Golden {
        uint32_t seed;
        double x, z;
        uint32_t bits;  // the height as single-precision bits
    };
    const Golden points[] = {
        {1977u, -9000.0, -4504.5, 0x43c8e483u},
        {1977u, -4784.6, 8082.9, 0x414dc21au},
        {1977u, 936.3, 5085.9, 0x407a44a2u},
        {1977u, 6356.1, -7501.5, 0x407cbee8u},
        {4242u, -7494.5, -7501.5, 0x41ac42e4u},
        {4242u, -2978.0, 590.4, 0x4231edbcu},
        {4242u, 334.1, -2106.9, 0x4117a381u},
        {4242u, 4850.6, -2406.6, 0x4310a625u},
    };
    for (const Golden& p : points) {
        SCOPED_TRACE(testing::Message() << "seed " << p.seed << " at " << p.x << "," << p.z);
        EXPECT_EQ(std::bit_cast<uint32_t>(terrainHeight(p.seed, 4, p.x, p.z)), p.bits);
    }
}

}  // namespace
}  // namespace korvale
