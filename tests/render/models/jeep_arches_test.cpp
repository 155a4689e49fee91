/*
 * Builds single wheel arches and checks their hole layout, their surface mapping and the finished
 * triangle list. Seeds are chosen by the low three bits of their weather hash, so a test names a
 * variant and gets a finish that has it. The expected holes come from jeepArchHoles, called with
 * the same finish, axle and side as the mesh; if these differ, the distances and rust values are
 * compared with the wrong holes. The builder emits one flat list, so beads, blotches and rims are
 * recognised by vertex colour.
 */
#include "render/models/jeep_arches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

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

// These literals are both expected values and the keys by which pieces are counted, so two pieces
// that are told apart here must not share a colour.
const uint32_t outerColor = packColor(134, 125, 91);
const uint32_t innerColor = packColor(72, 72, 60);
const uint32_t rimColor = packColor(88, 47, 28);
const uint32_t beadColor = packColor(159, 150, 118);
const uint32_t blotchColor = packColor(83, 65, 46);

// Walks seeds upward from 1 and returns the match that has skip earlier matches: 0 gives the
// first, 1 the second. The order of the condition matters, because skip may go down only on a seed
// of the wanted variant. The variant must be 0 to 7; the masked hash takes no other value and the
// loop has no other exit.
uint32_t seedOfVariant(uint32_t variant, uint32_t skip = 0)
{
    for (uint32_t seed = 1;; ++seed) {
        if ((jeepWeatherHash(seed) & 7u) == variant && skip-- == 0) {
            return seed;
        }
    }
}

// One of the four arches. The rear axle lies at positive z, and side is the sign that mirrors x,
// so the right arch is centred at x 1.04 and the left one at -1.04.
struct ArchCase {
    bool rear;
    bool right;
    float axleZ() const { return rear ? 1.35f : -1.35f; }
    int side() const { return right ? 1 : -1; }
};
const ArchCase allArches[] = {{false, false}, {false, true}, {true, false}, {true, true}};

MeshBuilder arch(const ArchCase& a, const Finish& finish)
{
    MeshBuilder builder;
    addJeepArch(builder, a.axleZ(), a.side(), finish);
    return builder;
}

// Counts vertices, not triangles: a triangle of one colour adds three.
std::size_t countColor(const MeshBuilder& mesh, uint32_t color)
{
    std::size_t n = 0;
    for (const MeshVertex& v : mesh.vertices) {
        n += v.color == color ? 1 : 0;
    }
    return n;
}

TEST(JeepArchHoles, LayoutByStageSideAndAxle)
{
    // Seed 0 stays whole even at full rust, and 0.4299 lies just below the first stage, which
    // starts at 0.43.
    EXPECT_TRUE(jeepArchHoles(jeepFinish(0, 1.0f), false, false).empty());
    EXPECT_TRUE(jeepArchHoles(jeepFinish(42, 0.4299f), true, true).empty());
    for (uint32_t variant = 0; variant < 8; ++variant) {
        const uint32_t seed = seedOfVariant(variant);
        const uint32_t h = jeepWeatherHash(seed);
        SCOPED_TRACE(::testing::Message() << "variant " << variant);
        for (const ArchCase& a : allArches) {
            const auto stage1 = jeepArchHoles(jeepFinish(seed, 0.43f), a.rear, a.right);
            const auto stage2 = jeepArchHoles(jeepFinish(seed, 0.72f), a.rear, a.right);
            // The low hash bit picks a diagonal pair. With an even hash, front left (0 ^ 0 ^ 0)
            // and rear right (0 ^ 1 ^ 1) give 0 and are holed; an odd hash holes the other two.
            const bool holedAtOne = ((h ^ (a.rear ? 1u : 0u) ^ (a.right ? 1u : 0u)) & 1u) == 0;
            ASSERT_EQ(stage1.size(), holedAtOne ? 1u : 0u);
            ASSERT_EQ(stage2.size(), 2u);
            // u grows with x on both sides, so the hole near the outer edge is at 0.86 on the
            // right and at 1 - 0.86 = 0.14 on the left.
            const float edgeU = a.right ? 0.86f : 0.14f;
            for (const auto* holes : {&stage1, &stage2}) {
                if (holes->empty()) {
                    continue;
                }
                const CorrosionHole& first = holes->front();
                EXPECT_EQ(first.centreU, edgeU);
                EXPECT_GE(first.centreV, 0.1f);
                EXPECT_LE(first.centreV, 0.24f);
                EXPECT_GE(first.phase, 0.0f);
                EXPECT_LE(first.phase, 6.0f);
            }
            if (holedAtOne) {
                EXPECT_EQ(stage1[0].radiusU, 0.12f);
                EXPECT_EQ(stage1[0].radiusV, 0.038f);
                // One start state per arch: the first hole stays where it was.
                EXPECT_EQ(stage1[0].centreV, stage2[0].centreV);
                EXPECT_EQ(stage1[0].phase, stage2[0].phase);
            }
            EXPECT_EQ(stage2[0].radiusU, 0.23f);
            EXPECT_EQ(stage2[0].radiusV, 0.065f);
            // The second hole is centred on the outer edge itself, so it cuts through the border,
            // where the outer bead runs.
            EXPECT_EQ(stage2[1].centreU, a.right ? 1.0f : 0.0f);
            EXPECT_GE(stage2[1].centreV, 0.73f);
            EXPECT_LE(stage2[1].centreV, 0.88f);
            EXPECT_EQ(stage2[1].radiusU, 0.26f);
            EXPECT_EQ(stage2[1].radiusV, 0.085f);
            // Another seed of the same variant gives the same holes.
            const uint32_t twin = seedOfVariant(variant, 1);
            // The rust here is 0.9 against 0.72 for stage2, so the comparison also shows that the
            // layout does not move within a stage.
            const auto twinHoles = jeepArchHoles(jeepFinish(twin, 0.9f), a.rear, a.right);
            ASSERT_EQ(twinHoles.size(), 2u);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(twinHoles[k].centreV, stage2[k].centreV);
                EXPECT_EQ(twinHoles[k].phase, stage2[k].phase);
            }
        }
    }
}

TEST(ArchSurfaceVertex, OuterAndInnerFacesAroundTheAxle)
{
    JeepArch a;
    a.centreX = 1.04f;
    a.axleZ = -1.35f;
    // v 0.5 is the top of the arc and u 0 the low x edge: x is 1.04 - 0.24 = 0.8 and y is 0.58 +
    // 0.68 = 1.26, with 0.58 the height of the arc's centre.
    const MeshVertex top = archSurfaceVertex(a, 0.0f, 0.5f, 0);
    EXPECT_NEAR(top.position.x, 0.8f, 1e-6f);
    EXPECT_NEAR(top.position.y, 1.26f, 1e-6f);
    EXPECT_NEAR(top.position.z, -1.35f, 1e-6f);
    EXPECT_EQ(top.normal.y, 1.0f);
    EXPECT_EQ(top.color, outerColor);
    EXPECT_EQ(top.materialKind, 20.0f);
    EXPECT_EQ(top.extra, 0.0f);
    const MeshVertex under = archSurfaceVertex(a, 0.0f, 0.5f, 1);
    // The inner face lies 0.017 nearer the arc's centre: 1.26 - 0.017 = 1.243.
    EXPECT_NEAR(under.position.y, 1.243f, 1e-6f);
    EXPECT_EQ(under.normal.y, -1.0f);
    EXPECT_EQ(under.color, innerColor);
    // The rear lower end, one radian behind the top, at u = 1.
    const MeshVertex end = archSurfaceVertex(a, 1.0f, 1.0f, 0);
    EXPECT_NEAR(end.position.x, 1.28f, 1e-6f);
    // v 0 to 1 spans two radians, so v 1 is one radian past the top: y is about 0.947 and z about
    // -0.778.
    EXPECT_NEAR(end.position.y, 0.58f + 0.68f * std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(end.position.z, -1.35f + 0.68f * std::sin(1.0f), 1e-6f);
    EXPECT_NEAR(end.normal.z, std::sin(1.0f), 1e-6f);
    EXPECT_EQ(end.uv.x, 1.0f);
    EXPECT_EQ(end.uv.y, 1.0f);

    a.holes = {CorrosionHole{0.5f, 0.5f, 0.1f, 0.1f, 0}};
    EXPECT_EQ(archSurfaceVertex(a, 0.5f, 0.5f, 0).extra, 1.0f);
    EXPECT_EQ(archSurfaceVertex(a, 0.5f, 0.5f, 1).extra, 1.0f);
    EXPECT_EQ(archSurfaceVertex(a, 0.0f, 0.0f, 0).extra, 0.0f);
}

TEST(JeepArch, PlainArchPieces)
{
    for (const ArchCase& a : allArches) {
        SCOPED_TRACE(::testing::Message() << "rear " << a.rear << " right " << a.right);
        const MeshBuilder mesh = arch(a, Finish{});
        // 112 face, 112 edge-strip and 4 end-cap triangles; two 21-point beads of
        // 252; five blotches of 56 in all; two brackets with studs of 68.
        EXPECT_EQ(triangleCount(mesh), 228u + 504u + 56u + 136u);
        EXPECT_EQ(countColor(mesh, beadColor), 504u * 3);
        // Each blotch has seven triangles in this colour, 35 in all; the other 21 of the 56 have a
        // different one.
        EXPECT_EQ(countColor(mesh, blotchColor), 5u * 7 * 3);
        EXPECT_EQ(countColor(mesh, rimColor), 0u);
        for (const MeshVertex& v : mesh.vertices) {
            EXPECT_EQ(v.extra, 0.0f);
        }
    }
}

// Cap centres of the bead tubes at one x: two per run.
std::size_t beadRuns(const MeshBuilder& mesh, float x, float axleZ)
{
    std::set<testing::GridPoint> centres;
    // A cap centre needs both tests: a bead's rings also have points at this x but at another
    // radius, and points near this radius at another x. The set folds the repeats that a cap's
    // triangles make of their shared centre.
    for (const MeshVertex& v : mesh.vertices) {
        const float radius = std::hypot(v.position.y - 0.58f, v.position.z - axleZ);
        if (v.color == beadColor && std::fabs(v.position.x - x) < 1e-5f && std::fabs(radius - 0.676f) < 1e-5f) {
            centres.insert(testing::gridPoint(v.position));
        }
    }
    return centres.size() / 2;
}

TEST(JeepArch, HolesBreakTheOuterBeadAndDropNearbyBlotches)
{
    std::size_t blotchesDropped = 0;
    for (uint32_t variant = 0; variant < 8; ++variant) {
        const Finish finish = jeepFinish(seedOfVariant(variant), 0.8f);
        for (const ArchCase& a : allArches) {
            SCOPED_TRACE(::testing::Message() << "variant " << variant << " rear " << a.rear << " right " << a.right);
            const MeshBuilder mesh = arch(a, finish);
            const float cx = 1.04f * static_cast<float>(a.side());
            // The outer bead is 0.232 from the arch's middle, away from the jeep, at x 1.272 or
            // -1.272. The stage two hole on that edge must split it into two runs or more.
            const float outerBeadX = cx + 0.232f * static_cast<float>(a.side());
            EXPECT_GE(beadRuns(mesh, outerBeadX, a.axleZ()), 2u);
            const std::size_t blotches = countColor(mesh, blotchColor) / (7 * 3);
            EXPECT_LE(blotches, 5u);
            blotchesDropped += 5 - blotches;
            EXPECT_GT(countColor(mesh, rimColor), 0u);
        }
    }
    // Summed over the 32 arches, since a given arch may keep its five blotches when no hole comes
    // near them.
    EXPECT_GT(blotchesDropped, 0u);
}

TEST(JeepArch, RustValueRisesWithinReachOfAHole)
{
    for (const float rust : {0.5f, 0.9f}) {
        // Variant 4 has an even hash, so at rust 0.5 only front left and rear right are holed and
        // the other two are skipped.
        const Finish finish = jeepFinish(seedOfVariant(4), rust);
        for (const ArchCase& a : allArches) {
            const auto holes = jeepArchHoles(finish, a.rear, a.right);
            if (holes.empty()) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << "rust " << rust << " rear " << a.rear << " right " << a.right);
            const MeshBuilder mesh = arch(a, finish);
            std::size_t rusty = 0;
            std::size_t sound = 0;
            for (const MeshVertex& v : mesh.vertices) {
                // Keeps painted metal and hole rims. Blotches also use the rust material, so the
                // rim colour is needed to leave them out.
                if (v.materialKind != materialValue(MaterialKind::PaintedMetal)
                    && !(v.materialKind == materialValue(MaterialKind::Rust) && v.color == rimColor)) {
                    continue;
                }
                const float d = holeDistance(holes, v.uv.x, v.uv.y);
                EXPECT_EQ(v.extra, rustValue(holes, v.uv.x, v.uv.y));
                if (d < 0.035f) {
                    EXPECT_GT(v.extra, 0.0f);
                    ++rusty;
                } else {
                    EXPECT_EQ(v.extra, 0.0f);
                    ++sound;
                }
            }
            // Both counts must be above zero, or one branch of the loop would have passed without
            // checking a vertex.
            EXPECT_GT(rusty, 0u);
            EXPECT_GT(sound, 0u);
        }
    }
}

TEST(JeepArch, ClosedOutwardShellAtEveryStage)
{
    // One value for each stage: no holes, one hole on a diagonal pair, two holes on each arch.
    for (const float rust : {0.0f, 0.5f, 0.8f}) {
        const Finish finish = jeepFinish(seedOfVariant(0), rust);
        for (const ArchCase& a : allArches) {
            SCOPED_TRACE(::testing::Message() << "rust " << rust << " rear " << a.rear << " right " << a.right);
            const MeshBuilder mesh = arch(a, finish);
            EXPECT_EQ(normalFaults(mesh), "");
            EXPECT_TRUE(testing::allOpaque(mesh));
            JeepArch surface;
            surface.centreX = 1.04f * static_cast<float>(a.side());
            surface.axleZ = a.axleZ();
            surface.holes = jeepArchHoles(finish, a.rear, a.right);
            for (const Vector2 p : {Vector2{0.5f, 0.5f}, Vector2{0.3f, 0.6f}, Vector2{0.6f, 0.35f}}) {
                // A sample inside a hole has no sheet around it and would give winding number 0,
                // so the distance is asserted before the mesh is tested there.
                ASSERT_GT(holeDistance(surface.holes, p.x, p.y), 0.01f);
                const Vector3 outer = archSurfaceVertex(surface, p.x, p.y, 0).position;
                const Vector3 inner = archSurfaceVertex(surface, p.x, p.y, 1).position;
                const testing::Point middle{(outer.x + inner.x) / 2.0, (outer.y + inner.y) / 2.0,
                                            (outer.z + inner.z) / 2.0};
                // The point halfway between the faces is within the sheet's thickness, so a
                // closed, outward-facing shell winds round it once. Inverted triangles would give
                // -1.
                EXPECT_NEAR(windingNumber(mesh, middle), 1.0, 0.01);
            }
            // The arc's centre, under the arch, is outside the solid.
            EXPECT_NEAR(windingNumber(mesh, {surface.centreX, 0.58, a.axleZ()}), 0.0, 0.01);
            EXPECT_TRUE(sameBytes(mesh, arch(a, finish)));
        }
    }
}

}  // namespace
}  // namespace korvale
