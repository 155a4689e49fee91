// The fine window of a stream build, without a window: the camp's tufts and plants
// by world generation, the clearing around the start, one scenery per seed, the
// oasis water depth, the road mask's placement, and the generator's zero guard.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "render/renderer/fine_scenery.h"
#include "render/mesh/mesh_builder.h"
#include "render/renderer/stream_batch.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"

namespace korvale {
namespace {

using rendertest::streamWorld;

// The camp world's fine region and one 8 km away.
constexpr int32_t campFineX = 21;
// Fine cells are 128 m wide, so this one has its corner at x 2688, z 640.
constexpr int32_t campFineZ = 5;

// One triangle in world x and z, with the colour and material kind taken from its first vertex.
struct Tri {
    Vector3 a, b, c;
    unsigned char r, g, b8;
    float kind;
};

// Chunks are read as plain triangle lists, three vertices in a row without indices, and an
// incomplete triple at the end is dropped. The origin is added to x and z but not to y, which
// works because chunk origins have y 0.
std::vector<Tri> trianglesOf(const StreamBatch& batch, StreamLayer layer)
{
    std::vector<Tri> tris;
    for (const StreamChunk& chunk : batch.chunks) {
        if (chunk.layer != static_cast<int32_t>(layer)) {
            continue;
        }
        const Mesh& m = chunk.mesh;
        for (int k = 0; k + 2 < m.vertexCount; k += 3) {
            auto at = [&](int i) {
                return Vector3{static_cast<float>(m.vertices[3 * i] + chunk.origin.x), m.vertices[3 * i + 1],
                               static_cast<float>(m.vertices[3 * i + 2] + chunk.origin.z)};
            };
            tris.push_back({at(k), at(k + 1), at(k + 2), m.colors[4 * k], m.colors[4 * k + 1], m.colors[4 * k + 2],
                            m.texcoords2[2 * k]});
        }
    }
    return tris;
}

// Colour alone could match some other surface, so the material has to be foliage as well.
int countColoured(const std::vector<Tri>& tris, unsigned char r, unsigned char g, unsigned char b)
{
    int n = 0;
    for (const Tri& t : tris) {
        n += (t.r == r && t.g == g && t.b8 == b && t.kind == materialValue(MaterialKind::Foliage)) ? 1 : 0;
    }
    return n;
}

// Fixes the other build arguments, so the tests vary just the world and the fine cell.
std::unique_ptr<StreamBatch> fineBatch(const World& world, int32_t fx = campFineX, int32_t fz = campFineZ)
{
    return buildStreamBatch(world, 0, 0, fx, fz, false, true, {});
}

TEST(FineScenery, EarlyWorldsGetTheCampTuftsAndPlantsAndLaterOnesNone)
{
    for (const int generation : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(generation);
        // Cell 100, 100 starts 12,800 m out on both axes, and the camp's growth must still be in
        // the batch there.
        const auto batch = fineBatch(streamWorld(generation), 100, 100);
        const auto tris = trianglesOf(*batch, StreamLayer::Scenery);
        const bool camp = generation <= 2;
        // At four triangles a tuft, 400 stands for 100 tufts; at twelve a plant, the 120 below
        // stands for ten plants.
        EXPECT_EQ(countColoured(tris, 117, 121, 67), camp ? 400 : 0);  // four blades a tuft
        EXPECT_EQ(countColoured(tris, 158, 144, 94), camp ? 120 : 0);  // twelve grass blades a plant
    }
}

TEST(FineScenery, TheCampTuftsSpreadEvenWhenTheirSeedWouldBeZero)
{
    // seed + 781 wraps to 0 here; a zero xorshift state would put every tuft on one spot.
    World world = streamWorld(2, 4294966515u);
    const auto batch = fineBatch(world, 100, 100);
    std::set<float> feet;
    float low = 1e9f;
    float high = -1e9f;
    for (const Tri& t : trianglesOf(*batch, StreamLayer::Scenery)) {
        if (t.r == 117 && t.g == 121 && t.b8 == 67 && t.kind == materialValue(MaterialKind::Foliage)) {
            // The midpoint of a blade's first two corners serves as its foot. Blades sharing a
            // foot collapse to one entry in the set.
            const float x = 0.5f * (t.a.x + t.b.x);
            feet.insert(x);
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    // Out of 100 tufts a few may share an x, so the bound is a little lower. The spread check also
    // rejects a tight cluster of distinct values.
    EXPECT_GT(feet.size(), 90u);
    EXPECT_GT(high - low, 30.0f);

    // Tests the guard directly: xorshift maps 0 to 0, so without it the ten draws would be one
    // repeated value.
    SceneryRandom zero(0);
    std::set<float> draws;
    for (int i = 0; i < 10; ++i) {
        draws.insert(zero.frac());
    }
    EXPECT_EQ(draws.size(), 10u);
}

TEST(FineScenery, NothingGrowsWithinSevenMetresOfTheStart)
{
    World elsewhere = streamWorld(4);
    // The start is moved far away first, so the window grows as if there were no clearing and can
    // offer a shrub to clear. Generation 4 has no camp tufts that could fall into the count.
    elsewhere.campPosition = Vec3{-50000.0, 0.0, -50000.0};
    const auto before = fineBatch(elsewhere);
    // A shrub's trunk of the window becomes the new start.
    Vector3 shrub{};
    bool found = false;
    for (const Tri& t : trianglesOf(*before, StreamLayer::Scenery)) {
        if (t.r == 114 && t.g == 103 && t.b8 == 65) {
            shrub = t.a;
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found);
    auto near = [&](const StreamBatch& batch) {
        int n = 0;
        for (const Tri& t : trianglesOf(batch, StreamLayer::Scenery)) {
            for (const Vector3& p : {t.a, t.b, t.c}) {
                // The test is per axis, which makes the area a square 13 m wide whose corners lie
                // about 9.2 m from the shrub.
                n += (std::fabs(p.x - shrub.x) < 6.5f && std::fabs(p.z - shrub.z) < 6.5f) ? 1 : 0;
            }
        }
        return n;
    };
    // The trunk itself lies in the square, so a zero after the move is a real change.
    ASSERT_GT(near(*before), 0);
    World here = elsewhere;
    here.campPosition = Vec3{shrub.x, 0.0, shrub.z};
    EXPECT_EQ(near(*fineBatch(here)), 0);
}

TEST(FineScenery, OneSeedGivesOneScenery)
{
    const World world = streamWorld(2);
    const auto a = fineBatch(world);
    const auto b = fineBatch(world);
    ASSERT_EQ(a->chunks.size(), b->chunks.size());
    ASSERT_FALSE(a->chunks.empty());
    for (std::size_t i = 0; i < a->chunks.size(); ++i) {
        const Mesh& x = a->chunks[i].mesh;
        const Mesh& y = b->chunks[i].mesh;
        ASSERT_EQ(x.vertexCount, y.vertexCount);
        // The bytes are compared chunk by chunk, so the order in which things are placed has to
        // repeat as well as the shapes.
        EXPECT_EQ(std::memcmp(x.vertices, y.vertices, sizeof(float) * 3 * x.vertexCount), 0);
        EXPECT_EQ(std::memcmp(x.colors, y.colors, 4u * x.vertexCount), 0);
    }
    EXPECT_EQ(a->maskBytes, b->maskBytes);
    // Another seed has to change even the number of triangles, which rules out a generator that
    // ignores it.
    const auto other = fineBatch(streamWorld(2, 1978));
    EXPECT_NE(trianglesOf(*other, StreamLayer::Scenery).size(), trianglesOf(*a, StreamLayer::Scenery).size());
}

TEST(FineScenery, OasisWaterFacesUpAndCarriesItsDepthOverTheGround)
{
    const World world = streamWorld(2);
    const auto batch = fineBatch(world);
    int water = 0;
    int dry = 0;
    int deep = 0;
    for (const StreamChunk& chunk : batch->chunks) {
        if (chunk.layer != static_cast<int32_t>(StreamLayer::Oases)) {
            continue;
        }
        const Mesh& m = chunk.mesh;
        for (int k = 0; k < m.vertexCount; ++k) {
            // Oasis chunks hold other surfaces too; a first texcoords2 value of 17 is what this
            // test counts as water.
            if (m.texcoords2[2 * k] != 17.0f) {
                continue;
            }
            ++water;
            const double x = chunk.origin.x + m.vertices[3 * k];
            const double z = chunk.origin.z + m.vertices[3 * k + 2];
            const double ground = terrainHeight(world.seed, world.generation, x, z);
            const float depth = m.texcoords[2 * k];
            ASSERT_GE(depth, 0.0f);
            // The first texture coordinate holds the water's depth, cut off at 0. Water at 5.0
            // over ground at 4.2 carries 0.8; over ground at 5.3 it carries exactly 0, not -0.3.
            if (m.vertices[3 * k + 1] <= ground) {
                ++dry;
                ASSERT_EQ(depth, 0.0f);
            } else {
                ++deep;
                ASSERT_NEAR(depth, m.vertices[3 * k + 1] - ground, 1e-3);
            }
            ASSERT_EQ(m.normals[3 * k + 1], 1.0f);
            if (k % 3 == 0) {
                const float ax = m.vertices[3 * k], az = m.vertices[3 * k + 2];
                const float bx = m.vertices[3 * k + 3], bz = m.vertices[3 * k + 5];
                const float cx = m.vertices[3 * k + 6], cz = m.vertices[3 * k + 8];
                // This is the y part of (b - a) x (c - a), positive when the triangle faces up.
                // With a at the origin, b one step along z and c one step along x it is 1. The
                // small negative bound lets slivers through.
                ASSERT_GE((cx - ax) * (bz - az) - (cz - az) * (bx - ax), -1e-3f);
            }
        }
    }
    // These keep the loop from passing without having checked a single vertex, or a single one
    // above the ground.
    EXPECT_GT(water, 0);
    EXPECT_GT(deep, 0);
    (void)dry;
    // The window's oases chunks are relative to the fine corner.
    for (const StreamChunk& chunk : batch->chunks) {
        EXPECT_EQ(chunk.origin, (Vec3{128.0 * campFineX, 0.0, 128.0 * campFineZ}));
    }
}

TEST(FineScenery, TheRoadMaskCoversTheWindowAroundTheFineCorner)
{
    const auto batch = fineBatch(streamWorld(4));
    ASSERT_EQ(batch->maskBytes.size(), 2048u * 2048u);
    // The mask is 2048 cells of 1.25 m, 2560 m across, so its origin lies 1280 m before the
    // corner. The corner is first snapped down to a whole cell: 2688 / 1.25 = 2150.4 becomes 2150,
    // or 2687.5, and the origin is 1407.5. In z, 640 is already a multiple and gives -640.
    EXPECT_FLOAT_EQ(batch->maskOriginX, std::floor(128.0f * campFineX / 1.25f) * 1.25f - 1280.0f);
    EXPECT_FLOAT_EQ(batch->maskOriginZ, std::floor(128.0f * campFineZ / 1.25f) * 1.25f - 1280.0f);
    EXPECT_GT(batch->maskCellsEvaluated, 0u);
}

TEST(FineScenery, AWindowWithoutOasesHasNoOasisChunks)
{
    const World world = streamWorld(2);
    // Oases depend on the seed, so two distant windows are probed. The first without an oasis
    // within 1000 m of its corner is tested and ends the test; if both have one, it is skipped.
    for (const int32_t fx : {100, -300}) {
        const Vec3 corner{128.0 * fx, 0.0, 128.0 * fx};
        bool oasis = false;
        for (const PointOfInterest& p : world.pointsOfInterestNear(1000.0f, corner)) {
            oasis = oasis || p.kind == kindValue(SiteKind::Oasis);
        }
        if (oasis) {
            continue;
        }
        const auto batch = fineBatch(world, fx, fx);
        for (const StreamChunk& chunk : batch->chunks) {
            EXPECT_NE(chunk.layer, static_cast<int32_t>(StreamLayer::Oases));
        }
        return;
    }
    GTEST_SKIP() << "every probed window has an oasis";
}

}  // namespace
}  // namespace korvale
