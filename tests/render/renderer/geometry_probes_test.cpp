// Geometry probes: the jeep and prefab model sets against the loaded library (each
// entry equals its model's own count) and against a damaged model; the triangle-list
// ray and the two-list sample; the sheet, offcut, finish, bodywork and roadster probes
// against the loaded renderer's models.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gfx/model.h"
#include "render/models/sheet_metal_model.h"
#include "render/renderer/geometry_probes.h"
#include "render/renderer/model_caches.h"
#include "render/renderer/renderer_statistics.h"
#include "sim/construction/part_kind.h"
#include "tests/render/renderer/draw_watch.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "render/renderer/model_library.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"

namespace korvale {
namespace {

// Loading the model library uploads meshes to the GPU, which needs the window's graphics context.
// The tests further down that are plain TEST cases work on arrays in memory instead.
class GeometryProbes : public gfxtest::WindowTest {};

TEST_F(GeometryProbes, LoadedJeepAndPrefabSetsMatchTheirModelsCounts)
{
    rendertest::TestAssets assets("probes");
    Renderer renderer;
    renderer.load(assets.directory());
    const Renderer::Impl& r = *renderer.impl;

    const MeshGroupStats jeep = renderer.meshGroupStats();
    // Entry 0 belongs to the body, so component slot n is reported at n + 1; the loop below relies
    // on the same shift.
    EXPECT_EQ(jeep.perModelTriangles[0], triangleCount(r.jeepBodyModel.model));
    int32_t sum = jeep.perModelTriangles[0];
    // A slot without meshes adds no triangles and is not counted as a model, so the total is the
    // number of filled slots rather than the number of slots.
    int32_t withMeshes = r.jeepBodyModel.model.meshCount > 0 ? 1 : 0;
    for (std::size_t slot = 0; slot < r.jeepComponentModels.size(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(jeep.perModelTriangles[slot + 1], triangleCount(r.jeepComponentModels[slot].model));
        sum += jeep.perModelTriangles[slot + 1];
        withMeshes += r.jeepComponentModels[slot].model.meshCount > 0 ? 1 : 0;
    }
    EXPECT_GT(jeep.perModelTriangles[0], 0);
    EXPECT_EQ(jeep.triangles, sum);
    EXPECT_EQ(jeep.models, withMeshes);
    // Guards against an empty library, for which the sums above would agree at zero.
    EXPECT_GE(jeep.models, 2);
    EXPECT_TRUE(jeep.finite);
    EXPECT_LE(jeep.modelSetsWithLod, 20);
    // Distance copies never carry more triangles than the near models.
    EXPECT_LE(jeep.mediumTriangles, jeep.triangles);
    EXPECT_LE(jeep.farTriangles, jeep.mediumTriangles);

    const PrefabModelStats prefab = renderer.prefabModelStats();
    int32_t prefabSum = 0;
    int32_t prefabModels = 0;
    // The range includes both ends and uses the kind's value as the slot index. A kind given a
    // value between these two joins the sum, so the probe has to cover it as well.
    for (std::size_t kind = static_cast<std::size_t>(kindValue(PartKind::BusFrame)); kind <= static_cast<std::size_t>(kindValue(PartKind::TrailerTailgate)); ++kind) {
        prefabSum += triangleCount(r.partKindModels[kind].model);
        prefabModels += r.partKindModels[kind].model.meshCount > 0 ? 1 : 0;
    }
    EXPECT_EQ(prefab.triangles, prefabSum);
    EXPECT_EQ(prefab.models, prefabModels);
    EXPECT_TRUE(prefab.finite);
}

// Builds a one-triangle model by hand from vectors the test can spoil one number at a time. The
// probes are called again after each change, so they must read the mesh data afresh and not keep
// an earlier verdict.
TEST(GeometryProbesCpu, BrokenPositionsAndShortNormalsClearTheFlagsAndPairsAddTheirTriangles)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    // Nine zeros put all three corners at the origin. The triangle has no area, but it is finite
    // and still counts as one.
    std::vector<float> positions(9, 0.0f);
    std::vector<float> normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    std::vector<float> texcoords(6, 0.5f);
    Mesh mesh{};
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.vertices = positions.data();
    mesh.normals = normals.data();
    mesh.texcoords = texcoords.data();
    Model model{};
    model.meshCount = 1;
    model.meshes = &mesh;
    // Assigning a Model copies its pointers, not its meshes. This slot, the prefab slot and the
    // distance pair all see the same arrays, so one changed number reaches both probes.
    r.jeepComponentModels[8].model = model;  // hood
    r.partKindModels[33].model = model;
    // Pairs are looked up by the address of the near model's slot. This one has the triangle as
    // its medium copy and an empty model as its far copy, hence 1 medium and 0 far triangles
    // below.
    r.lodPairs[&r.jeepComponentModels[8].model] = LodPair{model, Model{}};
    r.lodPairs[&r.partKindModels[15].model] = LodPair{};  // a pair on an empty slot still counts

    MeshGroupStats jeep = renderer.meshGroupStats();
    EXPECT_EQ(jeep.models, 1);
    // Component slot 8 appears at 9 because the body takes entry 0.
    EXPECT_EQ(jeep.perModelTriangles[9], 1);
    EXPECT_EQ(jeep.triangles, 1);
    EXPECT_EQ(jeep.mediumTriangles, 1);
    EXPECT_EQ(jeep.farTriangles, 0);
    EXPECT_EQ(jeep.modelSetsWithLod, 2);
    EXPECT_TRUE(jeep.finite);
    EXPECT_TRUE(jeep.unitNormals);

    // Spoils the v coordinate of the second vertex. It must clear the finite flag and leave the
    // normals' flag alone, since the two are judged separately.
    texcoords[3] = std::numeric_limits<float>::infinity();
    jeep = renderer.meshGroupStats();
    EXPECT_FALSE(jeep.finite);
    EXPECT_TRUE(jeep.unitNormals);
    // The prefab probe does not look at texture coordinates.
    PrefabModelStats prefab = renderer.prefabModelStats();
    EXPECT_TRUE(prefab.finite);
    EXPECT_EQ(prefab.models, 1);
    EXPECT_EQ(prefab.triangles, 1);

    // Index 4 is the y of the second normal, so one short normal out of three is enough to clear
    // the flag.
    normals[4] = 0.9f;  // |n|^2 = 0.81
    prefab = renderer.prefabModelStats();
    EXPECT_FALSE(prefab.unitNormals);
    positions[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(renderer.prefabModelStats().finite);

    // The slots point at a mesh and vectors that belong to this test. The renderer was declared
    // first and is destroyed last, after those are gone, so the slots must be emptied here or it
    // would be left holding dangling pointers.
    r.lodPairs.clear();
    r.jeepComponentModels[8].model = Model{};
    r.partKindModels[33].model = Model{};
}

// One triangle in the y = 0 plane over x, z in [-0.5, 0.5], carrying a texture
// coordinate and an extra value that grow with x.
std::vector<MeshVertex> floorTriangle(float y = 0.0f)
{
    MeshVertex a;
    a.position = {-0.5f, y, -0.5f};
    a.uv = {0.0f, 0.0f};
    a.extra = 0.0f;
    MeshVertex b = a;
    b.position = {-0.5f, y, 0.5f};
    b.uv = {0.0f, 1.0f};
    // The long side runs from b to c, so the triangle fills just the half of the square where x +
    // z <= 0.
    MeshVertex c = a;
    c.position = {0.5f, y, -0.5f};
    c.uv = {1.0f, 0.0f};
    c.extra = 1.0f;
    return {a, b, c};
}

TEST(TriangleListRay, NearestHitCarriesTheInterpolatedValuesAndSkipsFlatAndFarTriangles)
{
    // The ray comes down at x = z = -0.25, a quarter of the way along both short sides. The corner
    // weights are 0.5, 0.25 and 0.25, which makes u, v and the extra value 0.25 each.
    const Ray down{{-0.25f, 1.0f, -0.25f}, {0.0f, -1.0f, 0.0f}};
    std::vector<MeshVertex> list = floorTriangle(0.0f);
    TriangleListHit hit = rayTriangleList(down, list);
    ASSERT_TRUE(hit.collision.hit);
    EXPECT_NEAR(hit.collision.distance, 1.0f, 1e-6f);
    EXPECT_NEAR(hit.uv.x, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.uv.y, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.extra, 0.25f, 1e-6f);

    // A higher triangle in front wins; a zero-area one in front does not.
    const std::vector<MeshVertex> higher = floorTriangle(0.5f);
    // The higher triangle goes in last, so returning the first hit in list order would give 1.0
    // instead of 0.5.
    std::vector<MeshVertex> both = list;
    both.insert(both.end(), higher.begin(), higher.end());
    EXPECT_NEAR(rayTriangleList(down, both).collision.distance, 0.5f, 1e-6f);
    std::vector<MeshVertex> sliver = floorTriangle(0.5f);
    // The flat triangle stands first in the list and nearer to the ray's start, so it would win if
    // it were not skipped.
    sliver[2].position = sliver[1].position;  // no area
    sliver.insert(sliver.end(), list.begin(), list.end());
    EXPECT_NEAR(rayTriangleList(down, sliver).collision.distance, 1.0f, 1e-6f);

    // Nothing counts at 3 m or beyond.
    EXPECT_FALSE(rayTriangleList(down, floorTriangle(-2.5f)).collision.hit);
    // The ray starts at y = 1, so this triangle is 2.9 away and counts, while the one at -2.5 is
    // 3.5 away and does not.
    EXPECT_TRUE(rayTriangleList(down, floorTriangle(-1.9f)).collision.hit);
    EXPECT_FALSE(rayTriangleList(down, {}).collision.hit);
}

// Compares one list with a candidate at a single point per case. Height, texture coordinates and
// corrosion are judged apart: a difference in either of the last two clears its own flag without
// adding a mismatch.
TEST(TriangleListRay, SamplesCountMissesMismatchesAndEdgeHoles)
{
    const std::vector<MeshVertex> floor = floorTriangle(0.0f);
    struct Case {
        const char* name;
        std::vector<MeshVertex> candidate;
        float u, v;
        // Decides what a point missed by both lists means. Without it the point is just a parent
        // miss, as in a rust hole; with it the point is also counted as an edge hole.
        bool strict;
        SheetCropStats expected;
    };
    std::vector<MeshVertex> raised = floorTriangle(1e-4f);
    // A height difference of 0.02 mm is recorded as the largest error but tolerated, while 0.1 mm
    // is a mismatch. The sampler's tolerance must stay between the two.
    std::vector<MeshVertex> barelyRaised = floorTriangle(2e-5f);
    std::vector<MeshVertex> shiftedCoordinates = floor;
    for (MeshVertex& v : shiftedCoordinates) {
        v.uv.x += 0.001f;
    }
    std::vector<MeshVertex> rustier = floor;
    for (MeshVertex& v : rustier) {
        v.extra += 0.01f;
    }
    const Case cases[] = {
        {"same", floor, 0.25f, 0.25f, false, {1, 0, 0, 0, 0.0f, true, true}},
        {"candidate missed", {}, 0.25f, 0.25f, false, {1, 1, 0, 0, 0.0f, true, true}},
        {"both missed, grid", floor, 0.9f, 0.9f, false, {1, 0, 1, 0, 0.0f, true, true}},
        {"both missed, edge", floor, 0.9f, 0.9f, true, {1, 0, 1, 1, 0.0f, true, true}},
        {"higher by 0.1 mm", raised, 0.25f, 0.25f, false, {1, 1, 0, 0, 1e-4f, true, true}},
        {"higher by 0.02 mm", barelyRaised, 0.25f, 0.25f, false, {1, 0, 0, 0, 2e-5f, true, true}},
        {"other coordinates", shiftedCoordinates, 0.25f, 0.25f, false, {1, 0, 0, 0, 0.0f, false, true}},
        {"other corrosion", rustier, 0.25f, 0.25f, false, {1, 0, 0, 0, 0.0f, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh figures for each case, so that the expected sample count of 1 belongs to this
        // single call.
        SheetCropStats stats;
        sampleTriangleLists(floor, c.candidate, c.u, c.v, c.strict, stats);
        EXPECT_EQ(stats.samples, c.expected.samples);
        EXPECT_EQ(stats.mismatches, c.expected.mismatches);
        EXPECT_EQ(stats.parentMisses, c.expected.parentMisses);
        EXPECT_EQ(stats.edgeHoles, c.expected.edgeHoles);
        // The allowance covers float rounding in the hit distances and is a tenth of the smallest
        // height step tested, so 2e-5 is still told apart from 0.
        EXPECT_NEAR(stats.maxHeightError, c.expected.maxHeightError, 2e-6f);
        EXPECT_EQ(stats.coordinatesMatch, c.expected.coordinatesMatch);
        EXPECT_EQ(stats.corrosionMatch, c.expected.corrosionMatch);
    }
}

// Makes a single item of the given kind. Sizes of zero are accepted for a sheet and stand for its
// defaults: kind 2 with three zeros is expected to give the same 8 crests and 257 samples as the 1
// m sheet.
ItemRecord sheetItem(int32_t kind, float length, float width, float thickness, Finish finish = {})
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = thickness;
    item.finish = finish;
    return item;
}

// The seed is fixed so that each call describes the same rust. Tests build this finish several
// times over and depend on the results being equal, for instance when the cache is asked again.
Finish rustyFinish()
{
    Finish finish;
    finish.weatherSeed = 4242;
    finish.wearA = 0.6f;
    finish.wearB = 0.9f;
    return finish;
}

// What the probe returns for an item it does not measure. The model limit of 64 and the byte
// budget of 33554432 (32 MiB) are filled in even then; the measured figures stay as in a newly
// made record.
void expectDefaults(const SheetProbeStats& stats)
{
    const SheetProbeStats none;
    EXPECT_EQ(stats.crests, none.crests);
    EXPECT_EQ(stats.hits, 0);
    EXPECT_EQ(stats.depth, 0.0f);
    EXPECT_TRUE(stats.finite);
    EXPECT_TRUE(stats.unitNormals);
    EXPECT_FALSE(stats.sharedModel);
    EXPECT_EQ(stats.sheetModels, 0);
    EXPECT_EQ(stats.sheetModelLimit, 64);
    EXPECT_EQ(stats.sheetBytes, 0u);
    EXPECT_EQ(stats.sheetByteBudget, 33554432u);
}

// The base fixture supplies the loaded renderer and access to its internals through impl(). Tests
// that swap a model or a pointer in there have to put it back before they end.
class SheetProbes : public rendertest::LoadedRendererTest {};

TEST_F(SheetProbes, CorrugationsAreCountedAndTheLooseAndPlacedSheetShareAModel)
{
    // Corrugated sheets have 8 crests per metre of width, and the expected samples fit 32 steps
    // per crest plus a closing ray: 8 * 32 + 1 = 257 and 16 * 32 + 1 = 513. At 0.1 m the width
    // comes to 0.8 of a crest, yet one whole crest and 33 rays are expected.
    struct Case { const char* name; ItemRecord item; int32_t crests; int32_t samples; };
    const Case cases[] = {
        {"corrugated 1 m", sheetItem(2, 1.0f, 1.0f, 0.04f), 8, 257},
        {"corrugated 2 m", sheetItem(2, 1.0f, 2.0f, 0.04f), 16, 513},
        {"corrugated, defaults", sheetItem(2, 0.0f, 0.0f, 0.0f), 8, 257},
        {"flat", sheetItem(86, 1.0f, 1.0f, 0.01f), 0, 257},
        {"narrow corrugated", sheetItem(2, 1.0f, 0.1f, 0.04f), 1, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetProbeStats stats = renderer->itemRecordModelStats(c.item);
        EXPECT_EQ(stats.crests, c.crests);
        // Each ray has to land, so a gap in an unworn sheet would show up as a missing hit.
        EXPECT_EQ(stats.hits, c.samples);
        EXPECT_TRUE(stats.finite);
        EXPECT_TRUE(stats.unitNormals);
        EXPECT_TRUE(stats.sharedModel);
        EXPECT_GT(stats.depth, 0.0f);
        EXPECT_GE(stats.sheetModels, 1);
        // Compared with the cache itself, not a fixed number, because earlier cases may have left
        // their models in it.
        EXPECT_EQ(stats.sheetModels, static_cast<int32_t>(impl().sheetModels.size()));
        EXPECT_EQ(stats.sheetBytes, impl().sheetBytes);
        EXPECT_GT(stats.sheetBytes, 0u);
    }
    // The corrugated sheet's envelope is its stored thickness; the flat one its own.
    EXPECT_NEAR(renderer->itemRecordModelStats(sheetItem(2, 1.0f, 1.0f, 0.04f)).depth, 0.04f, 0.004f);
    EXPECT_NEAR(renderer->itemRecordModelStats(sheetItem(86, 1.0f, 1.0f, 0.01f)).depth, 0.01f, 0.002f);
}

TEST_F(SheetProbes, OtherKindsAndInvalidSheetsGiveTheDefaults)
{
    ItemRecord plank = sheetItem(1, 2.0f, 0.375f, 0.125f);
    ItemRecord tooLong = sheetItem(2, 40.0f, 1.0f, 0.04f);
    ItemRecord notFinite = sheetItem(86, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.01f);
    // Each case has its own reason to be turned away: an empty record, a valid item that is not a
    // sheet, a length of 40 and a width that is not a number.
    const ItemRecord cases[] = {ItemRecord{}, plank, tooLong, notFinite};
    for (const ItemRecord& item : cases) {
        SCOPED_TRACE(item.kind);
        expectDefaults(renderer->itemRecordModelStats(item));
    }
    WorldItem empty;
    empty.kind = 2;
    empty.count = 0;  // no stack
    expectDefaults(renderer->itemModelStats(empty));
}

// The uncut sheet cut across its corrugations into 0.375 and 0.625 of its width.
std::vector<ItemRecord> twoOffcuts(const Finish& whole)
{
    // The crop is given in fractions of the whole sheet, and its first component runs along the
    // item's sizeY. The left window ends at 0.375, where the right one begins, and 0.375 + 0.625 =
    // 1. Both fractions are exact in binary, so rounding opens no gap. Copying the whole finish
    // keeps the seed, so the rust runs on across the cut.
    Finish left = whole;
    left.cropSize = {0.375, 1.0};
    Finish right = whole;
    right.cropOrigin = {0.375, 0.0};
    right.cropSize = {0.625, 1.0};
    return {sheetItem(2, 1.0f, 0.375f, 0.04f, left), sheetItem(2, 1.0f, 0.625f, 0.04f, right)};
}

TEST_F(SheetProbes, OffcutsLaidBackMatchTheUncutSheet)
{
    struct Case { const char* name; Finish finish; bool holes; };
    const Case cases[] = {{"pristine", Finish{}, false}, {"rusted through", rustyFinish(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetCropStats cut = renderer->sheetMeshStats(twoOffcuts(c.finish), sheetItem(2, 1.0f, 1.0f, 0.04f, c.finish));
        // The grid and 99 rays on each side of the one inner edge.
        EXPECT_EQ(cut.samples, 23 * 37 + 2 * 99);
        // The samples checked above come to 23 * 37 + 2 * 99 = 1049. Not one may find a piece
        // where the uncut sheet has a hole, or the reverse.
        EXPECT_EQ(cut.mismatches, 0);
        EXPECT_LT(cut.maxHeightError, 5e-5f);
        EXPECT_TRUE(cut.coordinatesMatch);
        EXPECT_TRUE(cut.corrosionMatch);
        // Rays through rust holes miss both, on the grid and on the edge alike.
        EXPECT_EQ(cut.parentMisses > 0, c.holes);
        if (!c.holes) {
            EXPECT_EQ(cut.parentMisses, 0);
            // Only the unworn sheet can demand this. A rust hole lying on the cut is missed by
            // both sheets and counts as an edge hole too, although the pieces fit.
            EXPECT_EQ(cut.edgeHoles, 0);
        }
    }
}

TEST_F(SheetProbes, OffcutsThatDoNotFitTheirWindowAreFound)
{
    const ItemRecord parent = sheetItem(2, 1.0f, 1.0f, 0.04f);
    const std::vector<ItemRecord> offcuts = twoOffcuts(Finish{});

    // The right piece measured short: its corrugations no longer continue the left's.
    std::vector<ItemRecord> misMeasured = offcuts;
    // The finish still claims 0.625 of the sheet, which is 5 crests at 8 per metre, but 0.5 m has
    // room for 4.
    misMeasured[1].sizeY = 0.5f;
    const SheetCropStats wrong = renderer->sheetMeshStats(misMeasured, parent);
    EXPECT_GT(wrong.mismatches, 0);
    EXPECT_GT(wrong.maxHeightError, 5e-5f);

    // Only the left piece: the right of the grid finds the uncut sheet alone.
    const SheetCropStats alone = renderer->sheetMeshStats({offcuts[0]}, parent);
    // The cut now has a piece on one side, so one row of 99 edge rays is sampled instead of two.
    EXPECT_EQ(alone.samples, 23 * 37 + 99);
    // About 23 of the 37 columns lie beyond the cut at 0.375. Asking for 22 leaves one column of
    // slack at the edge, so at least 23 * 22 = 506 rays must find the parent alone.
    EXPECT_GE(alone.mismatches, 23 * 22);

    // Not a sheet: nothing is sampled.
    const SheetCropStats none = renderer->sheetMeshStats(offcuts, sheetItem(1, 2.0f, 0.375f, 0.125f));
    // With no samples the two match flags keep their initial true, so they say nothing unless the
    // sample count is above zero.
    EXPECT_EQ(none.samples, 0);
    EXPECT_TRUE(none.coordinatesMatch);
    EXPECT_TRUE(none.corrosionMatch);
}

TEST_F(SheetProbes, FinishedSheetsShowTheirHolesAndTheBarrelItsCaps)
{
    const SheetFinishStats pristine = renderer->modelStatsForKey(0, Finish{});
    EXPECT_EQ(pristine.perforations, 0);
    // An unworn finish must give the loaded models' own counts. The indexes 1 and 68 are part
    // kinds, a different numbering from the item kinds 2 and 86 used for the sheets above.
    EXPECT_EQ(pristine.corrugatedTriangles, triangleCount(impl().partKindModels[1].model));
    EXPECT_EQ(pristine.flatTriangles, triangleCount(impl().partKindModels[68].model));
    EXPECT_TRUE(pristine.finite);
    EXPECT_TRUE(pristine.normalsValid);
    EXPECT_TRUE(pristine.barrelCaps);
    // No resolved stock is kept for part 0, so the three resolved answers stay false.
    EXPECT_FALSE(pristine.resolvedFound);
    EXPECT_FALSE(pristine.resolvedIsFlatSheet);
    EXPECT_FALSE(pristine.resolvedKeepsHoles);

    const SheetFinishStats rusty = renderer->modelStatsForKey(0, rustyFinish());
    EXPECT_GT(rusty.perforations, 0);
    EXPECT_NE(rusty.flatTriangles, pristine.flatTriangles);
    EXPECT_TRUE(rusty.finite);
    EXPECT_TRUE(rusty.normalsValid);

    // A barrel model without its caps fails the check.
    Renderer::Impl& r = impl();
    // This saves the model's pointers, not a copy of its meshes. It must go back into the slot
    // afterwards, otherwise two slots would own the meshes of slot 27 and none would own the
    // barrel's.
    const Model barrel = r.partKindModels[28].model;
    r.partKindModels[28].model = r.partKindModels[27].model;
    EXPECT_FALSE(renderer->modelStatsForKey(0, Finish{}).barrelCaps);
    r.partKindModels[28].model = barrel;
}

TEST_F(SheetProbes, AResolvedFlatSheetIsFoundAndKeepsItsHoles)
{
    Renderer::Impl& r = impl();
    constexpr int32_t partId = 77;
    struct Case { const char* name; Finish resolvedFinish; bool keepsHoles; };
    const Case cases[] = {
        {"resolved with the rust", rustyFinish(), true},
        {"resolved without", Finish{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stock model is built with the case's finish, while the probe is asked about the
        // rusty one each time. An unworn model is therefore found and recognised as a flat sheet
        // but reported as having lost its holes.
        r.resolvedStock[partId].model = buildSheetMetalModel(PartKind::FlatMetalSheet, c.resolvedFinish, Vec3{});
        // Set by hand in place of a real draw. The sheet is recognised when both the last drawn
        // model and its key agree with the part.
        r.lastKeyedBodyworkModel = &r.resolvedStock[partId];
        r.lastKeyedBodyworkKey = 2001;
        const SheetFinishStats stats = renderer->modelStatsForKey(partId, rustyFinish());
        EXPECT_TRUE(stats.resolvedFound);
        EXPECT_TRUE(stats.resolvedIsFlatSheet);
        EXPECT_EQ(stats.resolvedKeepsHoles, c.keepsHoles);

        // The last keyed draw was of another key, or of another model.
        r.lastKeyedBodyworkKey = 2000;
        EXPECT_FALSE(renderer->modelStatsForKey(partId, rustyFinish()).resolvedIsFlatSheet);
        // The right key is restored first, so that the next check fails on the model pointer
        // alone.
        r.lastKeyedBodyworkKey = 2001;
        r.lastKeyedBodyworkModel = &r.partKindModels[68];
        EXPECT_FALSE(renderer->modelStatsForKey(partId, rustyFinish()).resolvedIsFlatSheet);
        EXPECT_FALSE(renderer->modelStatsForKey(partId + 1, rustyFinish()).resolvedFound);

        // Cleared before the stock entry goes, so that no pointer to a removed model is left for
        // later draws or probes.
        r.lastKeyedBodyworkModel = nullptr;
        // The release has to precede the erase: indexing the map after the erase would create a
        // new empty entry, and the built model would be lost unreleased.
        r.releaseSlot(r.resolvedStock[partId]);
        r.resolvedStock.erase(partId);
    }
}

TEST_F(SheetProbes, WeatheredJeepKeepsItsMountsAndPristineChangesNothing)
{
    const MeshGroupStats group = renderer->meshGroupStats();
    const GeometryReport pristine = renderer->geometryReport(Finish{});
    // An unworn finish must fall back on the shared models, so the report has to agree with the
    // plain group figures at all three distances.
    EXPECT_EQ(pristine.completeJeepTriangles, group.triangles);
    EXPECT_EQ(pristine.mediumTriangles, group.mediumTriangles);
    EXPECT_EQ(pristine.farTriangles, group.farTriangles);
    EXPECT_EQ(pristine.hoodDamageSamples, 0);
    EXPECT_TRUE(pristine.mountsSurvive);
    EXPECT_TRUE(pristine.finite);
    EXPECT_EQ(pristine.weatheredLimit, 48);

    const GeometryReport rusty = renderer->geometryReport(rustyFinish());
    EXPECT_GT(rusty.hoodDamageSamples, 0);  // rusted through
    EXPECT_TRUE(rusty.mountsSurvive);
    EXPECT_TRUE(rusty.finite);
    EXPECT_TRUE(rusty.unitNormals);
    EXPECT_NE(rusty.geometryHash, pristine.geometryHash);
    EXPECT_NE(rusty.completeJeepTriangles, pristine.completeJeepTriangles);
    EXPECT_GE(rusty.weatheredModels, 3);
    // The report's figures are checked against the cache's own contents, here by number of models
    // and below by vertex bytes.
    EXPECT_EQ(rusty.weatheredModels, static_cast<int32_t>(impl().weatheredModels.size()));
    EXPECT_GT(rusty.vertexBytes, 0u);
    EXPECT_EQ(rusty.vertexBytes, renderer->cacheStats().weatheredVertexBytes);
    EXPECT_GT(rusty.slowestBuildMs, 0.0f);

    // Asked again, the cache answers: same figures, no new builds.
    const GeometryReport again = renderer->geometryReport(rustyFinish());
    EXPECT_EQ(again.geometryHash, rusty.geometryHash);
    EXPECT_EQ(again.completeJeepTriangles, rusty.completeJeepTriangles);
    EXPECT_EQ(again.hoodDamageSamples, rusty.hoodDamageSamples);
    // This line shows that the cache answered. The hash and the counts would also agree after a
    // rebuild, because the same finish gives the same geometry.
    EXPECT_EQ(again.weatheredBuilds, rusty.weatheredBuilds);
}

TEST_F(SheetProbes, RoadsterModelsAndEveryTopPose)
{
    Renderer::Impl& r = impl();
    const RoadsterModelReport report = renderer->roadsterModelReport();
    int32_t triangles = 0;
    // Runs over the roadster's part kinds, both ends included. The folded top is kept in a slot of
    // its own outside this table, so its triangles are not in the sum and are checked separately.
    for (std::size_t kind = static_cast<std::size_t>(kindValue(PartKind::RoadsterFloor)); kind <= static_cast<std::size_t>(kindValue(PartKind::RoadsterSoftTop)); ++kind) {
        triangles += triangleCount(r.partKindModels[kind].model);
    }
    EXPECT_EQ(report.models, 15);
    EXPECT_EQ(report.triangles, triangles);
    EXPECT_EQ(report.wheelTriangles, triangleCount(r.partKindModels[94].model));
    EXPECT_EQ(report.topTriangles, triangleCount(r.partKindModels[98].model));
    EXPECT_EQ(report.foldedTopTriangles, triangleCount(r.foldedSoftTopModel.model));
    EXPECT_EQ(report.wheelSpokes, 60);
    EXPECT_EQ(report.poses, 21);
    EXPECT_GT(report.trianglesPerPose, 0);
    EXPECT_TRUE(report.foldedTopDistinct);
    EXPECT_TRUE(report.finite);
    EXPECT_TRUE(report.poseFinite);
    EXPECT_TRUE(report.poseTopologyStable);
    EXPECT_TRUE(report.poseUploadsMatch);
    // Entry 0 is the raised top and entry 1 the folded one.
    EXPECT_GT(report.topHeight[0], 0.98f);
    EXPECT_GT(report.topHeight[0], report.topHeight[1]);  // folded lies lower
    EXPECT_EQ(report.degenerateTriangles, 0);
    EXPECT_EQ(report.poseDegenerate, 0);
    // The probe's own top is gone; the renderer's models are as they were.
    EXPECT_EQ(triangleCount(r.partKindModels[98].model), report.topTriangles);
    // A second run must give the same total, which would change if the first had left a posed top
    // in one of the slots.
    EXPECT_EQ(renderer->roadsterModelReport().triangles, report.triangles);
}

}  // namespace
}  // namespace korvale
