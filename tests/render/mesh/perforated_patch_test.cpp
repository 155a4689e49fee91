#include "render/mesh/perforated_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::Point;
using testing::windingNumber;

const uint32_t frontColor = packColor(200, 10, 10);
const uint32_t backColor = packColor(10, 10, 200);
constexpr float thickness = 0.02f;

// A flat plate in the x-z plane, front face up at y = 0, back face at -thickness.
// With mirrored set, v runs towards -z, so parameter triangles that run
// counter-clockwise in (u, v) run along the normal instead of against it.
struct Plate {
    std::vector<CorrosionHole> holes;
    bool mirrored = false;

    MeshVertex vertex(Vector2 p, int face) const
    {
        MeshVertex v;
        const float z = mirrored ? -p.y : p.y;
        v.position = {p.x, face == 0 ? 0.0f : -thickness, z};
        v.normal = {0, face == 0 ? 1.0f : -1.0f, 0};
        v.uv = p;
        v.materialKind = materialValue(MaterialKind::PaintedMetal);
        v.color = face == 0 ? frontColor : backColor;
        v.extra = rustValue(holes, p.x, p.y);
        return v;
    }
    Point inMetal(float u, float v) const { return {u, -thickness / 2, mirrored ? -v : v}; }
};

PatchSurface surfaceOf(const Plate& plate, MeshBuilder& builder)
{
    return PatchSurface{plate.holes, [&plate](Vector2 p, int face) { return plate.vertex(p, face); }, builder};
}

CorrosionHole hole(float u, float v, float ru, float rv, float phase = 0)
{
    return CorrosionHole{u, v, ru, rv, phase};
}

TEST(HoleDistance, IsOneWithoutHolesNegativeInsideAndRustRisesToTheRim)
{
    const std::vector<CorrosionHole> none;
    EXPECT_EQ(holeDistance(none, 0.3f, 0.7f), 1.0f);
    EXPECT_EQ(rustValue(none, 0.3f, 0.7f), 0.0f);

    const std::vector<CorrosionHole> one = {hole(0.5f, 0.5f, 0.1f, 0.2f, 2.0f)};
    EXPECT_LT(holeDistance(one, 0.5f, 0.5f), 0.0f);
    EXPECT_EQ(rustValue(one, 0.5f, 0.5f), 1.0f);
    // Beyond the most ragged outline (1.255 radii) and 0.035 further: sound metal.
    EXPECT_GT(holeDistance(one, 0.5f + 0.1f * 1.255f + 0.04f, 0.5f), 0.035f);
    EXPECT_EQ(rustValue(one, 0.5f + 0.1f * 1.255f + 0.04f, 0.5f), 0.0f);
    EXPECT_LE(holeDistance(one, 5.0f, 5.0f), 1.0f);
}

TEST(PerforatedPatch, WithoutHolesGivesOneFrontAndOneBackTriangle)
{
    for (const bool mirrored : {false, true}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mirrored " << mirrored << " reversed " << reversed);
            Plate plate;
            plate.mirrored = mirrored;
            MeshBuilder builder;
            const Vector2 a{0, 0}, b{1, 0}, c{1, 1};
            addPerforatedPatch(surfaceOf(plate, builder), a, reversed ? c : b, reversed ? b : c);
            ASSERT_EQ(builder.vertices.size(), 6u);
            EXPECT_EQ(builder.vertices[0].color, frontColor);
            EXPECT_EQ(builder.vertices[3].color, backColor);
            EXPECT_EQ(normalFaults(builder), "");  // front faces up, back faces down
            for (const MeshVertex& v : builder.vertices) {
                EXPECT_EQ(v.extra, 0.0f);
            }
        }
    }
}

// Clipping is linear along each edge, so the rim sits on the hole's outline only
// where the hole distance is close to linear along the edges (a round hole centred
// on a corner); the sampling refines cells under holes for that reason.
TEST(PerforatedPatch, ClipsTheTriangleAgainstItsHoles)
{
    struct Case {
        const char* name;
        CorrosionHole hole;
        std::size_t faceTriangles;  // per face
        bool band;
        float rimTolerance;  // hole distance of the rim vertices; 0 = not checked
    };
    const Case cases[] = {
        {"hole covers the triangle", hole(0.6f, 0.4f, 2, 2), 0, false, 0},
        {"hole cuts off corner a", hole(0, 0, 0.6f, 0.6f), 2, true, 0.002f},
        {"hole cuts off corner b", hole(1, 0, 0.6f, 0.6f, 2.0f), 2, true, 0},
        {"hole covers corners b and c", hole(1, 0.5f, 0.75f, 0.75f), 1, true, 0},
        {"hole inside, no corner", hole(0.7f, 0.3f, 0.05f, 0.05f), 1, false, 0},
    };
    const Vector2 corners[3] = {{0, 0}, {1, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plate plate;
        plate.holes = {c.hole};
        MeshBuilder builder;
        addPerforatedPatch(surfaceOf(plate, builder), corners[0], corners[1], corners[2]);
        ASSERT_EQ(builder.vertices.size(), (2 * c.faceTriangles + (c.band ? 2 : 0)) * 3);
        EXPECT_EQ(normalFaults(builder), "");
        std::size_t rim = 0;
        for (const MeshVertex& v : builder.vertices) {
            for (const Vector2& corner : corners) {
                if (v.uv.x == corner.x && v.uv.y == corner.y) {
                    EXPECT_GE(holeDistance(plate.holes, corner.x, corner.y), 0.0f);  // only kept corners
                }
            }
            if (v.materialKind == materialValue(MaterialKind::Rust)) {
                ++rim;
                EXPECT_EQ(v.color, packColor(88, 47, 28));
                if (c.rimTolerance > 0) {
                    EXPECT_NEAR(holeDistance(plate.holes, v.uv.x, v.uv.y), 0.0f, c.rimTolerance);
                    EXPECT_GT(v.extra, 0.94f);  // the rim is fully rusted
                }
            }
        }
        EXPECT_EQ(rim, c.band ? 6u : 0u);
    }
}

TEST(StripBand, JoinsFrontAndBackWithOneFlatNormal)
{
    Plate plate;
    MeshBuilder builder;
    stripBuilderAddBand(surfaceOf(plate, builder), false, {1, 0}, {1, 1});
    ASSERT_EQ(builder.vertices.size(), 6u);
    for (const MeshVertex& v : builder.vertices) {
        EXPECT_EQ(v.materialKind, 20.0f);
        EXPECT_FLOAT_EQ(v.normal.x, -1.0f);  // from its winding: (Ba - Fa) x (Bb - Fa)
        EXPECT_EQ(v.color, v.position.y == 0 ? frontColor : backColor);
    }
}

// The sampled plate is one closed, consistently wound shell: points in the metal,
// also next to a border or a rim, are wrapped exactly once; points in a hole or
// off the plate not at all. A gap or a band wound the wrong way shows as a
// fraction.
TEST(SampledSurface, IsAClosedShellAroundTheMetal)
{
    struct Case {
        const char* name;
        std::vector<CorrosionHole> holes;
        int rows, columns;
        std::vector<Vector2> metal;
        std::vector<Vector2> open;
    };
    const Case cases[] = {
        {"no holes", {}, 1, 1, {{0.5f, 0.5f}, {0.001f, 0.5f}, {0.999f, 0.5f}, {0.5f, 0.001f}, {0.5f, 0.999f}}, {{1.01f, 0.5f}}},
        {"inner hole", {hole(0.5f, 0.5f, 0.15f, 0.1f, 1.3f)}, 6, 6,
         {{0.2f, 0.5f}, {0.5f, 0.5f + 0.1f * 1.255f + 0.015f}, {0.999f, 0.001f}}, {{0.5f, 0.5f}}},
        {"hole over a border", {hole(0.0f, 0.5f, 0.1f, 0.1f, 4.0f)}, 4, 4,
         {{0.001f, 0.2f}, {0.16f, 0.5f}, {0.001f, 0.8f}}, {{0.02f, 0.5f}, {-0.02f, 0.5f}}},
        {"two holes", {hole(0.3f, 0.3f, 0.08f, 0.1f, 0.5f), hole(0.7f, 0.75f, 0.1f, 0.08f, 5.0f)}, 5, 3,
         {{0.5f, 0.5f}, {0.999f, 0.999f}}, {{0.3f, 0.3f}, {0.7f, 0.75f}}},
    };
    for (const Case& c : cases) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (mirrored ? ", mirrored" : ""));
            Plate plate;
            plate.holes = c.holes;
            plate.mirrored = mirrored;
            MeshBuilder builder;
            samplePerforatedSurface(surfaceOf(plate, builder), c.rows, c.columns);
            EXPECT_EQ(normalFaults(builder), "");
            for (const Vector2& p : c.metal) {
                EXPECT_NEAR(windingNumber(builder, plate.inMetal(p.x, p.y)), 1.0, 1e-3) << p.x << ", " << p.y;
            }
            for (const Vector2& p : c.open) {
                EXPECT_NEAR(windingNumber(builder, plate.inMetal(p.x, p.y)), 0.0, 1e-3) << p.x << ", " << p.y;
            }
            EXPECT_NEAR(windingNumber(builder, {0.5, 0.5, mirrored ? -0.5 : 0.5}), 0.0, 1e-3);  // above
        }
    }
}

TEST(SampledSurface, BordersWithoutHolesAreBandsOfPlainMetal)
{
    Plate plate;
    MeshBuilder builder;
    samplePerforatedSurface(surfaceOf(plate, builder), 2, 3);
    // 2 x 3 cells, two triangles per face each; 4 x 2 + 4 x 2 + 4 x 3 + 4 x 3 band segments.
    ASSERT_EQ(builder.vertices.size(), (2u * 3u * 2u * 2u + 2u * 40u) * 3u);
    for (const MeshVertex& v : builder.vertices) {
        EXPECT_EQ(v.materialKind, 20.0f);
    }
}

TEST(SampledSurface, BorderBandsStopAtAHoleAndRustNearIt)
{
    Plate plate;
    plate.holes = {hole(0.0f, 0.5f, 0.1f, 0.1f, 4.0f)};
    MeshBuilder builder;
    samplePerforatedSurface(surfaceOf(plate, builder), 4, 4);
    bool rustyBorder = false;
    for (std::size_t t = 0; t < builder.vertices.size(); t += 3) {
        const MeshVertex& v = builder.vertices[t];
        const bool onLeftBorder = v.uv.x == 0 && builder.vertices[t + 1].uv.x == 0 && builder.vertices[t + 2].uv.x == 0;
        if (!onLeftBorder) {
            continue;
        }
        for (std::size_t k = t; k < t + 3; ++k) {
            EXPECT_GE(holeDistance(plate.holes, 0, builder.vertices[k].uv.y), -1e-5f);
        }
        if (v.materialKind == materialValue(MaterialKind::Rust)) {
            rustyBorder = true;
            EXPECT_LT(std::fabs(v.uv.y - 0.5f), 0.2f);
        }
    }
    EXPECT_TRUE(rustyBorder);
}

}  // namespace
}  // namespace korvale
