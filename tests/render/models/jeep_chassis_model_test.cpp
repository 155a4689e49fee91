/*
 * Builds the whole jeep chassis for chosen seeds and rust values and checks how weathering changes
 * its triangle list. A chassis below the first hole stage serves as the reference: other unholed
 * finishes must match it byte for byte, while later stages are checked through triangle counts and
 * hole rims. Rims are found by colour and traced to an arch by the signs of x and z, then compared
 * with jeepArchHoles for that arch. The remaining tests cover mirror symmetry, the hitch ball,
 * closed solids and repeatable output.
 */
#include "render/models/jeep_chassis_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "render/models/jeep_arches.h"
#include "render/models/jeep_corrosion.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::jeepFinish;
using testing::normalFaults;
using testing::sameBytes;
using testing::triangleCount;
using testing::windingNumber;

// Marks the vertices of hole rims; finding this colour in a quadrant is how the tests tell that an
// arch there is holed.
const uint32_t rimColor = packColor(88, 47, 28);

MeshBuilder chassis(uint32_t seed, float rust)
{
    MeshBuilder builder;
    buildJeepChassisModel(builder, jeepFinish(seed, rust));
    return builder;
}

// Seeds of each weathering variant, in increasing order.
std::vector<uint32_t> seedsOfVariant(uint32_t variant, int count)
{
    std::vector<uint32_t> seeds;
    // The search ends only when count matches are found, so variant must be 0 to 7.
    for (uint32_t seed = 1; static_cast<int>(seeds.size()) < count; ++seed) {
        if ((jeepWeatherHash(seed) & 7u) == variant) {
            seeds.push_back(seed);
        }
    }
    return seeds;
}

TEST(JeepChassisModel, PlainBelowThePerforationStageForEveryFinish)
{
    // Seed 0 with no rust is the plain chassis that the cases below must reproduce.
    const MeshBuilder reference = chassis(0, 0);
    EXPECT_EQ(triangleCount(reference), 20194u);
    struct Case {
        uint32_t seed;
        float rust;
    };
    // The cases cover seed 0 at rust values where other seeds have holes, other seeds at zero rust
    // or just under 0.43, the largest seed, and a NaN rust, which must count as unholed although
    // it fails ordinary comparisons.
    const Case cases[] = {{0, 0.9f}, {0, 0.5f}, {12345, 0.0f}, {777, 0.42f}, {0xffffffffu, 0.4299f}, {9, NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " rust " << c.rust);
        EXPECT_TRUE(sameBytes(chassis(c.seed, c.rust), reference));
    }
}

TEST(JeepChassisModel, StageOneHolesTwoDiagonallyOppositeArches)
{
    // Two holed arches add 22330 - 20194 = 2136 triangles to the plain chassis for this seed.
    EXPECT_EQ(triangleCount(chassis(1, 0.5f)), 22330u);
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const Finish finish = jeepFinish(seed, 0.5f);
        const MeshBuilder mesh = chassis(seed, 0.5f);
        // Which arch quadrants (rear, right) carry hole rims.
        std::set<std::pair<bool, bool>> holed;
        for (const MeshVertex& v : mesh.vertices) {
            if (v.color == rimColor) {
                // The signs are enough to name the arch: arches are centred at x 1.04 and z 1.35
                // either way and reach only 0.24 across and about 0.57 along, so none crosses
                // zero.
                holed.insert({v.position.z > 0, v.position.x > 0});
            }
        }
        ASSERT_EQ(holed.size(), 2u);
        // With exactly two entries, the first and last of the ordered set are the pair. Both flags
        // must differ, which makes them diagonal, such as front left with rear right.
        const auto first = *holed.begin();
        const auto second = *holed.rbegin();
        EXPECT_NE(first.first, second.first);
        EXPECT_NE(first.second, second.second);
        for (const bool rear : {false, true}) {
            for (const bool right : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "rear " << rear << " right " << right);
                const std::size_t count = jeepArchHoles(finish, rear, right).size();
                // The set count is 0 or 1, so an arch with rims must have exactly one hole and an
                // arch without them none.
                EXPECT_EQ(count, holed.count({rear, right}));
                // The unholed arches are the plain ones, vertex for vertex.
                MeshBuilder arch;
                addJeepArch(arch, rear ? 1.35f : -1.35f, right ? 1 : -1, finish);
                MeshBuilder plain;
                addJeepArch(plain, rear ? 1.35f : -1.35f, right ? 1 : -1, Finish{});
                // Tests both directions: an unholed arch must equal the plain one, and a holed
                // arch must differ from it.
                EXPECT_EQ(sameBytes(arch, plain), count == 0);
            }
        }
    }
}

TEST(JeepChassisModel, StageTwoHolesEveryArchTwiceWithinTheBudget)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // 0.72 is the start of the second stage and must already give two holes on each arch; 1.0
        // is full rust.
        for (const float rust : {0.72f, 1.0f}) {
            const MeshBuilder mesh = chassis(seed, rust);
            // About 26,360 to 26,460 for the first seeds; a little more for some variants.
            EXPECT_GE(triangleCount(mesh), seed <= 5 ? 26350u : 26300u);
            EXPECT_LE(triangleCount(mesh), seed <= 5 ? 26470u : 26600u);
            for (const bool rear : {false, true}) {
                for (const bool right : {false, true}) {
                    EXPECT_EQ(jeepArchHoles(jeepFinish(seed, rust), rear, right).size(), 2u);
                }
            }
        }
    }
}

TEST(JeepChassisModel, OneVariantAndStageGiveOneListAndVariantsDiffer)
{
    for (const float rust : {0.5f, 0.8f}) {
        SCOPED_TRACE(::testing::Message() << "rust " << rust);
        const std::vector<uint32_t> sameVariant = seedsOfVariant(3, 2);
        EXPECT_TRUE(sameBytes(chassis(sameVariant[0], rust), chassis(sameVariant[1], rust)));
        // Adding 0.05 gives 0.55 and 0.85, both still in the stage they started from, so the bytes
        // may not change.
        EXPECT_TRUE(sameBytes(chassis(sameVariant[0], rust), chassis(sameVariant[0], rust + 0.05f)));
        // Variants 3 and 5 are both odd and hole the same diagonal pair at stage one, so the
        // difference has to come from more than the choice of arches.
        EXPECT_FALSE(sameBytes(chassis(sameVariant[0], rust), chassis(seedsOfVariant(5, 1).front(), rust)));
    }
    // The same seed on either side of 0.72 must give two different lists.
    EXPECT_FALSE(sameBytes(chassis(seedsOfVariant(3, 1).front(), 0.5f), chassis(seedsOfVariant(3, 1).front(), 0.8f)));
}

// Pieces the chassis places once, where their table puts them: they need not
// mirror. Boxes of (min, max) corners in the jeep frame.
struct Region {
    // Each component of low must not exceed that of high, or the box contains nothing.
    Vector3 low, high;
    bool contains(Vector3 p) const
    {
        // The bounds are inclusive, so a vertex lying on a face of the box belongs to it.
        return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z;
    }
};

TEST(JeepChassisModel, MirroredPiecesAreSymmetricAboutTheCentreline)
{
    const Region once[] = {
        {{-0.72f, 1.01f, -0.29f}, {-0.68f, 1.2f, -0.27f}},   // dash fixings, left
        {{-0.05f, 1.01f, -0.29f}, {-0.01f, 1.2f, -0.27f}},   // dash fixings, middle
        {{0.67f, 1.01f, -0.29f}, {0.71f, 1.2f, -0.27f}},     // dash fixings, right
        {{-0.6f, 1.05f, -0.29f}, {-0.54f, 1.1f, -0.24f}},    // gauge
        {{-0.06f, 1.01f, -0.28f}, {0.23f, 1.07f, -0.21f}},   // switch knobs
        {{0.45f, 1.08f, -0.3f}, {0.75f, 1.15f, -0.16f}},     // grab handle
        {{-0.68f, 0.85f, -0.68f}, {-0.17f, 1.03f, -0.45f}},  // pedals
        {{-0.07f, 0.84f, 0.03f}, {0.11f, 1.18f, 0.3f}},      // gear lever
        {{-0.37f, 1.17f, -0.58f}, {0.09f, 1.43f, -0.34f}},   // dash posts
        {{-0.98f, 0.51f, -1.58f}, {0.98f, 0.62f, -1.43f}},   // tie rod
        {{-0.08f, 0.55f, -1.26f}, {0.08f, 0.72f, 1.22f}},    // drive shafts and collars
        {{-0.1f, 0.54f, 1.96f}, {0.1f, 0.77f, 2.67f}},       // tow hitch
    };
    // The spring eyes' bolts sit on the +x end of both eyes, as their table writes.
    auto eyeBolt = [](Vector3 p) {
        // The z test keeps points more than 0.45 from an axle along z, below 0.9 or above 1.8 in
        // size. The x windows are not mirror images: one is 0.75 to 0.8, the other -0.65 to -0.6,
        // so these bolts have no partner across the centreline.
        return p.y > 0.6f && p.y < 0.68f && std::fabs(std::fabs(p.z) - 1.35f) > 0.45f &&
               ((p.x > 0.75f && p.x < 0.8f) || (p.x > -0.65f && p.x < -0.6f));
    };
    // Paint blotches take their seeds by side.
    const uint32_t blotchOuter = packColor(83, 65, 46);
    const uint32_t blotchInner = packColor(104, 104, 89);

    // The plain chassis is used because holes are not symmetric: stage one opens only one arch of
    // each left and right pair.
    const MeshBuilder mesh = chassis(0, 0);
    std::set<testing::GridPoint> points;
    for (const MeshVertex& v : mesh.vertices) {
        points.insert(testing::gridPoint(v.position));
    }
    // Looks for a vertex at the mirrored position, allowing two grid steps (0.00002) on each axis,
    // as rounding can put two matching floats in neighbouring cells. Only positions are compared,
    // not normals or colours. A vertex at x 0 is its own mirror.
    auto hasMirror = [&](Vector3 p) {
        const auto [x, y, z] = testing::gridPoint({-p.x, p.y, p.z});
        for (long long dx = -2; dx <= 2; ++dx) {
            for (long long dy = -2; dy <= 2; ++dy) {
                for (long long dz = -2; dz <= 2; ++dz) {
                    if (points.count({x + dx, y + dy, z + dz})) {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    std::size_t checked = 0;
    std::size_t unmatched = 0;
    for (const MeshVertex& v : mesh.vertices) {
        // Blotches are left out by colour and the bolts by position; the boxes below take out the
        // pieces placed once.
        if (v.color == blotchOuter || v.color == blotchInner || eyeBolt(v.position)) {
            continue;
        }
        bool skip = false;
        for (const Region& r : once) {
            skip = skip || r.contains(v.position);
        }
        if (skip) {
            continue;
        }
        ++checked;
        if (!hasMirror(v.position)) {
            ++unmatched;
            // Reports only the first four positions, while the count goes on for the final check.
            if (unmatched < 5) {
                ADD_FAILURE() << "no mirror for (" << v.position.x << ", " << v.position.y << ", " << v.position.z
                              << ")";
            }
        }
    }
    EXPECT_EQ(unmatched, 0u);
    // Guards the exclusions: if boxes or colours came to cover half of the vertices or more, a
    // clean result would say little.
    EXPECT_GT(checked, mesh.vertices.size() / 2);
}

TEST(JeepChassisModel, HitchBallIsCentredOnTheHitchPoint)
{
    EXPECT_EQ(jeepHitchBallCentre.x, 0.0f);
    EXPECT_EQ(jeepHitchBallCentre.y, 0.7f);
    EXPECT_EQ(jeepHitchBallCentre.z, 2.6f);
    const MeshBuilder mesh = chassis(0, 0);
    const uint32_t ballColor = packColor(169, 172, 159);
    // The box starts inverted, so the first ball vertex sets both corners.
    Vector3 low{1e9f, 1e9f, 1e9f};
    Vector3 high{-1e9f, -1e9f, -1e9f};
    std::size_t count = 0;
    for (const MeshVertex& v : mesh.vertices) {
        if (v.color != ballColor) {
            continue;
        }
        ++count;
        low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
        high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    }
    // 20 x 12 cells of two triangles with three vertices each make 1440. Another piece in the same
    // colour would raise the count and could also stretch the box measured here.
    EXPECT_EQ(count, 20u * 12u * 2u * 3u);
    EXPECT_NEAR((low.x + high.x) / 2, 0.0f, 1e-5f);
    EXPECT_NEAR((low.y + high.y) / 2, 0.7f, 1e-5f);
    EXPECT_NEAR((low.z + high.z) / 2, 2.6f, 1e-5f);
    // The height is the ball's diameter, so its radius is 0.055.
    EXPECT_NEAR(high.y - low.y, 0.11f, 1e-5f);
}

TEST(JeepChassisModel, HoleRimsAreRustColouredBands)
{
    const uint32_t seed = seedsOfVariant(6, 1).front();
    for (const float rust : {0.5f, 0.9f}) {
        SCOPED_TRACE(::testing::Message() << "rust " << rust);
        const MeshBuilder mesh = chassis(seed, rust);
        std::size_t rims = 0;
        for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
            const MeshVertex* v = &mesh.vertices[3 * t];
            // Takes a triangle that has either the rim colour or the rust material. One with only
            // one of the two is thus still examined and fails below, unless it is a blotch.
            if (v[0].color != rimColor && v[0].materialKind != materialValue(MaterialKind::Rust)) {
                continue;
            }
            if (v[0].color == packColor(83, 65, 46)) {
                continue;  // a paint blotch's outer layer
            }
            ++rims;
            // A rim band runs along a hole's outline or along a border segment
            // with an end nearer than 0.025 to one.
            const auto holes = jeepArchHoles(jeepFinish(seed, rust), v[0].position.z > 0, v[0].position.x > 0);
            float nearest = 1;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(v[k].color, rimColor);
                EXPECT_EQ(v[k].materialKind, 25.0f);
                // One vertex close to a hole is enough, since a border segment may have its other
                // end farther away.
                nearest = std::min(nearest, holeDistance(holes, v[k].uv.x, v[k].uv.y));
            }
            EXPECT_LT(nearest, 0.025f + 1e-5f);
        }
        EXPECT_GT(rims, 0u);
    }
}

TEST(JeepChassisModel, ClosedOutwardSolidsWithUnitNormalsAndOpaqueColours)
{
    for (const float rust : {0.0f, 0.5f, 0.8f}) {
        SCOPED_TRACE(::testing::Message() << "rust " << rust);
        const MeshBuilder mesh = chassis(seedsOfVariant(1, 1).front(), rust);
        EXPECT_EQ(normalFaults(mesh), "");
        EXPECT_TRUE(testing::allOpaque(mesh));
        // Inside the floor pan, a frame rail's web, the rear cross member and the
        // middle of every arch's sheet; far above the jeep.
        const testing::Point inside[] = {{0.3, 0.8, 1.0},        {-0.877, 0.7, 0.1},  {0.5, 0.73, 1.98},
                                         {-1.04, 1.2515, -1.35}, {1.04, 1.2515, -1.35}, {-1.04, 1.2515, 1.35},
                                         {1.04, 1.2515, 1.35}};
        for (const testing::Point& p : inside) {
            SCOPED_TRACE(::testing::Message() << "at " << p.x << ", " << p.y << ", " << p.z);
            // A value of 1 means exactly one solid encloses the point; two overlapping solids
            // would give 2 and an inside-out one -1.
            EXPECT_NEAR(windingNumber(mesh, p), 1.0, 0.02);
        }
        EXPECT_NEAR(windingNumber(mesh, {0, 3, 0}), 0.0, 0.02);
    }
}

TEST(JeepChassisModel, OneFinishGivesIdenticalBytes)
{
    const uint32_t seed = seedsOfVariant(2, 1).front();
    // One rust value below the first stage and one in each of the two hole stages.
    for (const float rust : {0.3f, 0.5f, 0.9f}) {
        EXPECT_TRUE(sameBytes(chassis(seed, rust), chassis(seed, rust)));
    }
}

}  // namespace
}  // namespace korvale
