/*
 * Builds sheet metal meshes for a range of sizes, seeds, rust levels and crops, and checks their
 * shape rather than stored vertex data. The hole list from sheetMetalHoles and the analytic
 * surface from sheetSurfaceVertex serve as references: the mesh must wrap metal where the surface
 * says there is metal and leave it open at the holes. Mesh positions are normalised in x and z, so
 * tests that need metres scale them back first. Winding numbers, areas and normal checks then show
 * gaps, flipped faces or surfaces that drift when a sheet is cut.
 */
#include "render/models/sheet_metal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::Point;
using testing::windingNumber;

// The y size of a full-depth corrugated sheet, in metres. Half of it, 0.0625, is the largest |y|
// expected in the normalisation test.
constexpr double corrugatedDepth = 0.125;
// Tells front-face vertices from the others in the crest scan and the offcut comparison, so it has
// to match the colour the builder gives the front face.
const uint32_t frontColor = packColor(139, 147, 139);

// The default crop, origin 0, 0 and size 1, 1, stands for the uncut sheet. Tests of offcuts pass
// all four values, and the mesh size they ask for is chosen separately.
Finish weathered(uint32_t seed, float rust, double x0 = 0, double z0 = 0, double width = 1, double depth = 1)
{
    Finish finish;
    finish.weatherSeed = seed;
    finish.wearB = rust;
    finish.cropOrigin = {x0, z0};
    finish.cropSize = {width, depth};
    return finish;
}

// Sums half the cross product of two edges for each triangle. The scale is applied to the corners
// before the product, because unequal factors in x, y and z change each triangle's area by a
// different amount depending on how it leans. Writing the bound as i + 2 < size keeps an empty
// mesh from wrapping below zero.
double area(const MeshBuilder& mesh, double sx, double sy, double sz)
{
    double total = 0;
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        auto at = [&](std::size_t k) {
            const Vector3 p = mesh.vertices[k].position;
            return Point{p.x * sx, p.y * sy, p.z * sz};
        };
        total += testing::lengthOf(testing::crossOf(testing::minus(at(i + 1), at(i)), testing::minus(at(i + 2), at(i)))) / 2;
    }
    return total;
}

// The parameter block the builder uses for an uncropped corrugated sheet of 1 x 1 m.
SheetParameters unitCorrugatedSheet(const std::vector<CorrosionHole>& holes)
{
    SheetParameters sheet;
    sheet.lengthX = 1;
    sheet.lengthZ = 1;
    // Eight full waves of 2 pi over one metre, the count that ShowsEightCorrugationsPerMetre finds
    // in the mesh itself.
    sheet.phaseScale = 2 * std::numbers::pi * 8;
    sheet.depth = float(corrugatedDepth);
    // 0.056 * 0.125 gives metal 0.007 m thick, just inside the 0.008 overhang allowed in x by the
    // normalisation test.
    sheet.thickness = float(0.056 * corrugatedDepth);
    sheet.holes = holes;
    return sheet;
}

// Seed 0 has no holes even at full rust. For seed 77 the cases bracket both thresholds: the first
// hole appears between 0.42 and 0.43, the second between 0.71 and 0.72. The first hole also grows
// at the second step, from 0.04 x 0.065 to 0.105 x 0.14, while staying constant between the steps.
TEST(SheetMetalHoles, FollowTheSeedAndTheRustLevel)
{
    struct Case { uint32_t seed; float rust; std::size_t holes; float firstRadiusU; float firstRadiusV; };
    const Case cases[] = {
        {0, 1.0f, 0, 0, 0},
        {77, 0.42f, 0, 0, 0},
        {77, 0.43f, 1, 0.04f, 0.065f},
        {77, 0.71f, 1, 0.04f, 0.065f},
        {77, 0.72f, 2, 0.105f, 0.14f},
        {77, 1.0f, 2, 0.105f, 0.14f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seed << " at " << c.rust);
        const std::vector<CorrosionHole> holes = sheetMetalHoles(c.seed, c.rust);
        // Has to be an ASSERT, since the lines below index the list by the expected count.
        ASSERT_EQ(holes.size(), c.holes);
        if (!holes.empty()) {
            // Compared exactly: the radii are expected to be these float constants, not results of
            // a calculation that could round differently.
            EXPECT_EQ(holes[0].radiusU, c.firstRadiusU);
            EXPECT_EQ(holes[0].radiusV, c.firstRadiusV);
        }
        if (holes.size() == 2) {
            EXPECT_EQ(holes[1].radiusU, 0.1f);
            EXPECT_EQ(holes[1].radiusV, 0.12f);
        }
    }
}

// Every seed from 1 to 400 has to place its first hole on one of 12 grid points, and a second call
// with the same seed has to agree with the first.
TEST(SheetMetalHoles, SitOnAThreeByFourGridAndRepeatForASeed)
{
    std::set<std::pair<float, float>> centres;
    std::set<float> gridU;
    std::set<float> gridV;
    // The grid is computed in float with the index multiplied in, giving u of about 0.26, 0.295
    // and 0.33. The lookups below need exact float equality, so rearranging this sum could make a
    // correct centre miss the set by one rounding step.
    for (int i = 0; i < 3; ++i) {
        gridU.insert(0.26f + 0.035f * float(i));
    }
    for (int i = 0; i < 4; ++i) {
        gridV.insert(0.29f + 0.055f * float(i));
    }
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        const std::vector<CorrosionHole> holes = sheetMetalHoles(seed, 0.9f);
        ASSERT_EQ(holes.size(), 2u);
        const std::vector<CorrosionHole> again = sheetMetalHoles(seed, 0.9f);
        EXPECT_EQ(holes[0].centreU, again[0].centreU);
        EXPECT_EQ(holes[1].phase, again[1].phase);
        EXPECT_GE(holes[0].phase, 0.0f);
        EXPECT_LE(holes[0].phase, 7.0f);
        EXPECT_EQ(gridU.count(holes[0].centreU), 1u) << holes[0].centreU;
        EXPECT_EQ(gridV.count(holes[0].centreV), 1u) << holes[0].centreV;
        centres.insert({holes[0].centreU, holes[0].centreV});
    }
    // Guards against a generator that sits on the grid but hardly varies: at least 5 of the 12
    // points must turn up over the 400 seeds.
    EXPECT_GT(centres.size(), 4u);
}

// At the default depth the back face folds by a fraction of a millimetre under
// each crest (the metal is thicker than the crest's radius) and the slivers there
// are dropped, so the full budget is counted on a shallower sheet.
TEST(SheetMetalMesh, PlainSheetsHaveTheirBudget)
{
    const MeshBuilder corrugated = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, Finish{}, {1, 0.06, 1});
    // The count is exact, so a single dropped sliver or doubled triangle fails it. The depth of
    // 0.06 is what keeps slivers out of this sheet.
    EXPECT_EQ(testing::triangleCount(corrugated), 512u + 2064u);
    const MeshBuilder flat = buildSheetMetalMesh(PartKind::FlatMetalSheet, Finish{}, {1, 0.01, 1});
    EXPECT_EQ(testing::triangleCount(flat), 4u + 32u);
    for (const MeshBuilder* sheet : {&corrugated, &flat}) {
        EXPECT_EQ(normalFaults(*sheet), "");
        for (const MeshVertex& v : sheet->vertices) {
            EXPECT_EQ(v.materialKind, 20.0f);
            EXPECT_EQ(v.extra, 0.0f);
        }
    }
}

// Counts crests along x. The widths give whole numbers of waves: 0.375 * 8 = 3, 0.5 * 8 = 4 and 3
// * 8 = 24, which shows that a wider sheet gets more corrugations instead of stretched ones.
TEST(SheetMetalMesh, ShowsEightCorrugationsPerMetre)
{
    struct Case { double width; int corrugations; };
    for (const Case c : {Case{0.375, 3}, Case{0.5, 4}, Case{3.0, 24}}) {
        SCOPED_TRACE(c.width);
        const MeshBuilder sheet = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, Finish{}, {c.width, 0.125, 1});
        // Many vertices share one x at different z, so they collapse to one height per column. The
        // map also sorts the columns by x, which the neighbour comparison below depends on.
        std::map<float, float> crest;  // x -> highest front point
        for (const MeshVertex& v : sheet.vertices) {
            // The colour leaves out the back, and the normal test leaves out faces that don't look
            // upward.
            if (v.color == frontColor && v.normal.y > 0.1f) {
                // try_emplace keeps a height already stored, so the max on the next line works for
                // a new column and a known one alike.
                auto [it, fresh] = crest.try_emplace(v.position.x, v.position.y);
                it->second = std::max(it->second, v.position.y);
            }
        }
        std::vector<float> heights;
        for (const auto& [x, y] : crest) {
            heights.push_back(y);
        }
        int peaks = 0;
        for (std::size_t i = 1; i + 1 < heights.size(); ++i) {
            // Both comparisons are strict, so a crest counts once if one column stands above its
            // two neighbours. The first and last columns are never counted as peaks.
            peaks += (heights[i] > heights[i - 1] && heights[i] > heights[i + 1]) ? 1 : 0;
        }
        EXPECT_EQ(peaks, c.corrugations);
    }
}

// One bad component rejects the whole size, not just its own axis: {2, 1, 0} must give the default
// sheet, not one 2 m long. Zero, negative and NaN values are covered, NaN being the one that slips
// through a plain "size <= 0" test.
TEST(SheetMetalMesh, UnusableSizesFallBackToTheKindsDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { PartKind kind; Vec3 fallback; };
    for (const Case c : {Case{PartKind::CorrugatedMetalSheet, {1, 0.125, 1}}, Case{PartKind::FlatMetalSheet, {1, 0.01, 1}}}) {
        const MeshBuilder expected = buildSheetMetalMesh(c.kind, Finish{}, c.fallback);
        for (const Vec3 size : {Vec3{0, 1, 1}, Vec3{1, -0.2, 1}, Vec3{2, 1, 0}, Vec3{nan, 1, 1}}) {
            SCOPED_TRACE(::testing::Message() << int(c.kind) << ": " << size.x << ", " << size.y << ", " << size.z);
            EXPECT_TRUE(buildSheetMetalMesh(c.kind, Finish{}, size).vertices == expected.vertices);
        }
    }
}

// In x and z the mesh spans -0.5 to 0.5 whatever size is asked for. In y it keeps the kind's
// default depth in metres, so the corrugated case with a y of 0.25 still reaches 0.0625, and the
// flat one with 0.02 still reaches 0.005.
TEST(SheetMetalMesh, IsNormalisedOverTheWindowWithinTheDefaultDepth)
{
    struct Case { PartKind kind; Vec3 size; Finish finish; double halfDepth; };
    const Case cases[] = {
        {PartKind::CorrugatedMetalSheet, {1, 0.125, 1}, Finish{}, 0.0625},
        {PartKind::CorrugatedMetalSheet, {2, 0.25, 3}, weathered(9, 0.8f), 0.0625},
        {PartKind::CorrugatedMetalSheet, {0.4, 0.125, 0.5}, weathered(9, 0.8f, 0.2, 0.5, 0.4, 0.5), 0.0625},
        {PartKind::FlatMetalSheet, {1.5, 0.02, 0.5}, weathered(3, 0.5f), 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.x << " x " << c.size.z);
        const MeshBuilder sheet = buildSheetMetalMesh(c.kind, c.finish, c.size);
        ASSERT_FALSE(sheet.vertices.empty());
        float lo[3] = {1e9f, 1e9f, 1e9f};
        float hi[3] = {-1e9f, -1e9f, -1e9f};
        for (const MeshVertex& v : sheet.vertices) {
            const float p[3] = {v.position.x, v.position.y, v.position.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
        // Across the corrugations the back face leans out past an uncut border by
        // up to the metal's thickness.
        EXPECT_NEAR(lo[0], -0.5, 0.008);
        EXPECT_NEAR(hi[0], 0.5, 0.008);
        // Much tighter than the x bounds: along z the profile doesn't change, so the back face has
        // no slope to lean out along.
        EXPECT_NEAR(lo[2], -0.5, 1e-5);
        EXPECT_NEAR(hi[2], 0.5, 1e-5);
        EXPECT_NEAR(lo[1], -c.halfDepth, 1e-4);
        EXPECT_NEAR(hi[1], c.halfDepth, 1e-4);
    }
}

TEST(SheetMetalMesh, NormalsAreUnitAndAgreeWithTheWinding)
{
    struct Case { const char* name; PartKind kind; Vec3 size; Finish finish; };
    // The corrugated cases are 0.08 deep, not 0.125, to stay clear of the folded back face
    // described above PlainSheetsHaveTheirBudget. Cut and uncut sheets are both included, as
    // clipping makes new vertices whose normals must still fit their triangles.
    const Case cases[] = {
        {"plain flat", PartKind::FlatMetalSheet, {1, 0.01, 1}, Finish{}},
        {"rusted flat offcut", PartKind::FlatMetalSheet, {0.6, 0.02, 0.5}, weathered(5, 0.9f, 0.1, 0.2, 0.6, 0.5)},
        {"shallow corrugated", PartKind::CorrugatedMetalSheet, {2, 0.08, 1}, weathered(8, 0.5f)},
        {"shallow corrugated offcut", PartKind::CorrugatedMetalSheet, {0.7, 0.08, 0.4}, weathered(8, 0.8f, 0.2, 0.3, 0.7, 0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshBuilder sheet = buildSheetMetalMesh(c.kind, c.finish, c.size);
        ASSERT_FALSE(sheet.vertices.empty());
        EXPECT_EQ(normalFaults(sheet), "");
    }
}

TEST(SheetMetalMesh, IsTheSameForTheSameSeedAndCrop)
{
    const auto sheet = [](const Finish& finish) {
        return buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, finish, {0.7, 0.125, 1.2}).vertices;
    };
    const Finish finish = weathered(4242, 0.8f, 0.1, 0.2, 0.5, 0.6);
    const auto first = sheet(finish);
    EXPECT_TRUE(first == sheet(finish));

    // Each copy changes one input, the seed by 1 or the crop origin by 0.05, so a failure names
    // the input the builder ignores.
    Finish otherSeed = finish;
    otherSeed.weatherSeed = 4243;
    Finish otherCrop = finish;
    otherCrop.cropOrigin.x = 0.15;
    EXPECT_FALSE(first == sheet(otherSeed));
    EXPECT_FALSE(first == sheet(otherCrop));
}

// A rusted uncut sheet is a closed, consistently wound shell: its metal is wrapped
// once, its holes and the air around it not at all.
TEST(SheetMetalMesh, RustedSheetIsAClosedShellWithHolesThrough)
{
    const Finish finish = weathered(31, 0.8f);
    const MeshBuilder sheet = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, finish, {1, 0.125, 1});
    // Seed and rust must match the finish above, or the probes would look for holes in places
    // where the mesh has none.
    const SheetParameters params = unitCorrugatedSheet(sheetMetalHoles(31, 0.8f));
    ASSERT_EQ(params.holes.size(), 2u);
    // Averages the front surface (layer 0) and the back surface (layer 1) at the same u, v, which
    // lands halfway through the metal's thickness.
    auto inMetal = [&](float u, float v) {
        const Vector3 f = sheetSurfaceVertex(params, 0, {u, v}).position;
        const Vector3 b = sheetSurfaceVertex(params, 1, {u, v}).position;
        return Point{(f.x + b.x) / 2.0, (f.y + b.y) / 2.0, (f.z + b.z) / 2.0};
    };
    // Along v = 0 and v = 1 the bands follow the profile four times as finely as
    // the cells' chords, leaving hairline slits there that probes a few centimetres
    // away still see as a few thousandths; a missing or inverted band shows as tenths.
    for (const Vector2 p : {Vector2{0.5f, 0.5f}, Vector2{0.001f, 0.3f}, Vector2{0.999f, 0.6f}, Vector2{0.4f, 0.04f},
                            Vector2{0.6f, 0.96f}, Vector2{0.05f, 0.9f}}) {
        EXPECT_NEAR(windingNumber(sheet, inMetal(p.x, p.y)), 1.0, 4e-3) << p.x << ", " << p.y;
    }
    for (const CorrosionHole& hole : params.holes) {
        // The surface function still yields a position at a hole's centre, so the probe sits where
        // the metal would have been. A winding number near 0 there shows that the hole goes
        // through and that its rim is closed.
        EXPECT_NEAR(windingNumber(sheet, inMetal(hole.centreU, hole.centreV)), 0.0, 1e-3);
    }
    // One probe lies above the sheet, 0.2 against a half depth of 0.0625, and the other lies
    // beyond its edge, 0.6 against 0.5.
    EXPECT_NEAR(windingNumber(sheet, {0, 0.2, 0}), 0.0, 1e-3);
    EXPECT_NEAR(windingNumber(sheet, {0.6, 0, 0}), 0.0, 1e-3);
}

// Offcuts keep the uncut sheet's surface, holes and rust: their vertices sit on the
// uncut surface at their texture coordinates, and together they cover what it covers.
TEST(SheetMetalMesh, OffcutsReproduceTheUncutSheet)
{
    const std::vector<CorrosionHole> holes = sheetMetalHoles(31, 0.8f);
    const SheetParameters params = unitCorrugatedSheet(holes);
    const MeshBuilder whole = buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, weathered(31, 0.8f), {1, 0.125, 1});

    struct Window { double x0, z0, width, depth; };
    // Cuts at x = 0.3 and z = 0.45 tile the sheet without overlap: 0.135 + 0.315 + 0.165 + 0.385 =
    // 1. The final area sum depends on that.
    const Window windows[] = {{0, 0, 0.3, 0.45}, {0.3, 0, 0.7, 0.45}, {0, 0.45, 0.3, 0.55}, {0.3, 0.45, 0.7, 0.55}};
    double coveredArea = 0;
    for (const Window& w : windows) {
        SCOPED_TRACE(::testing::Message() << "window at " << w.x0 << ", " << w.z0);
        const MeshBuilder offcut = buildSheetMetalMesh(
            PartKind::CorrugatedMetalSheet, weathered(31, 0.8f, w.x0, w.z0, w.width, w.depth), {w.width, 0.125, w.depth});
        ASSERT_FALSE(offcut.vertices.empty());
        // Centre of the window in the uncut sheet's centred frame. For the second window it is 0.3
        // + 0.35 - 0.5 = 0.15, so a vertex at -0.5 maps to -0.5 * 0.7 + 0.15 = -0.2, which is the
        // cut line.
        const double cx = w.x0 + w.width / 2 - 0.5;
        const double cz = w.z0 + w.depth / 2 - 0.5;
        coveredArea += area(offcut, w.width, 1, w.depth);
        for (const MeshVertex& v : offcut.vertices) {
            const double x = v.position.x * w.width + cx;
            const double z = v.position.z * w.depth + cz;
            const bool onCut = std::fabs(x - (0.3 - 0.5)) < 1e-6 || std::fabs(z - (0.45 - 0.5)) < 1e-6;
            if (onCut) {
                continue;  // clipped vertices lie on a chord of the surface
            }
            const MeshVertex front = sheetSurfaceVertex(params, 0, v.uv);
            const MeshVertex back = sheetSurfaceVertex(params, 1, v.uv);
            // Picks the layer whose rust value to compare with. The position check below accepts
            // either layer, because edge vertices can belong to the front or the back.
            const MeshVertex& expected = v.color == frontColor || v.normal.y > 0.5f ? front : back;
            const bool onSurface = (std::fabs(front.position.x - x) < 1e-5 && std::fabs(front.position.y - v.position.y) < 1e-5 &&
                                    std::fabs(front.position.z - z) < 1e-5) ||
                                   (std::fabs(back.position.x - x) < 1e-5 && std::fabs(back.position.y - v.position.y) < 1e-5 &&
                                    std::fabs(back.position.z - z) < 1e-5);
            EXPECT_TRUE(onSurface) << v.uv.x << ", " << v.uv.y;
            EXPECT_FLOAT_EQ(v.extra, expected.extra);
        }
    }
    // Catches what the vertex checks skip: a gap or overlap along a cut changes the sum, and so
    // would extra faces closing the cut edges.
    EXPECT_NEAR(coveredArea, area(whole, 1, 1, 1), 1e-6 * area(whole, 1, 1, 1));
}

}  // namespace
}  // namespace korvale
