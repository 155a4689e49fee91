// The run-time model caches under the virtual display: which finishes share a
// weathered or sheet model, the bounds of each cache and what an eviction leaves
// behind, and animated parts reshaped in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/models/roadster_soft_top.h"
#include "render/renderer/model_caches.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

// Fills the weathered, sheet and animated-part caches through the renderer's own calls, then reads
// its internal lists to see what was shared, built or dropped. worn and identityPerVariant make
// finishes that fall on chosen cache entries, and the fixture gives each test a fresh renderer, so
// counts start from nothing. Evictions are watched with markers: a test plants a mesh origin under
// a vertex pointer and expects it to vanish when that model is released. The order of calls
// matters, because the least recently used entry is the one to go.
Finish worn(uint32_t identity, float second, float first = 0.3f)
{
    Finish finish;
    finish.weatherSeed = identity;
    finish.wearA = first;
    finish.wearB = second;
    return finish;
}

// The first identity from 1 up whose variant is each of 0..7.
std::array<uint32_t, 8> identityPerVariant()
{
    // Zero marks a variant not yet found, which works because the identities tried start at 1.
    std::array<uint32_t, 8> found{};
    int missing = 8;
    // The loop ends only when finishVariant has produced all eight values, each of which must lie
    // in 0 to 7 to index the array.
    for (uint32_t id = 1; missing > 0; ++id) {
        uint32_t& slot = found[static_cast<std::size_t>(finishVariant(worn(id, 0.5f)))];
        if (slot == 0) {
            slot = id;
            --missing;
        }
    }
    return found;
}

bool hasBounds(const Renderer::Impl& r, const Model* model)
{
    return std::any_of(r.modelBounds.begin(), r.modelBounds.end(),
                       [&](const ModelBoundsEntry& entry) { return entry.model == model; });
}

// The caller owns the model and has to unload it.
Model boxModel()
{
    MeshBuilder builder;
    builder.addBox(packColor(200, 200, 200), 3, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, MatrixIdentity());
    return builder.toModel(false);
}

// An unloaded renderer whose caches are filled by the test; marked loaded at the end
// so that its destructor releases whatever the caches still hold.
class ModelCaches : public gfxtest::WindowTest {
protected:
    // Declared before r, because members are initialised in order and r binds to this renderer's
    // impl.
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
    // Dangles once TearDown has reset the renderer, so nothing may use it after that.
    Renderer::Impl& r = *renderer->impl;

    void TearDown() override
    {
        r.loaded = true;
        renderer.reset();
    }
};

TEST_F(ModelCaches, FinishesOfOneWearLevelAndVariantShareAWeatheredHood)
{
    // Nothing was loaded, so it is the slot's address that tells the cache which geometry to
    // weather.
    const Model* hood = &r.partKindModels[16].model;
    const Model* a = r.cachedModel(hood, worn(7, 0.5f));
    EXPECT_NE(a, hood);
    ASSERT_GT(a->meshCount, 0);
    // Second wear values 0.5 and 0.6 fall in one level, and the first wear value has no say: 0.3
    // and 0.9 give the same model.
    EXPECT_EQ(r.cachedModel(hood, worn(7, 0.6f, 0.9f)), a);
    // 0.75 is in the next level up, so the same identity gets another build.
    const Model* b = r.cachedModel(hood, worn(7, 0.75f));
    EXPECT_NE(b, a);
    EXPECT_NE(b, hood);
    // 0.42 is still below the first weathered level, and the caller gets the plain hood back even
    // with the first value at its highest.
    EXPECT_EQ(r.cachedModel(hood, worn(7, 0.42f, 1.0f)), hood);
    // Four calls gave two builds; neither the hit nor the plain return is counted.
    EXPECT_EQ(r.weatheredBuilds, 2);
    EXPECT_GT(r.slowestWeatheredBuildMs, 0.0f);
    // Each build is bounded and has both distance copies on the world shader.
    for (const Model* model : {a, b}) {
        EXPECT_TRUE(hasBounds(r, model));
        ASSERT_EQ(r.lodPairs.count(model), 1u);
        EXPECT_GT(r.lodPairs.at(model).medium.meshCount, 0);
        EXPECT_GT(r.lodPairs.at(model).far.meshCount, 0);
    }

    // Identity 0 never weathers, and models without weathered geometry stay as they are.
    EXPECT_EQ(r.cachedModel(hood, worn(0, 0.95f, 0.95f)), hood);
    EXPECT_EQ(r.cachedModel(&r.partKindModels[0].model, worn(7, 0.95f)), &r.partKindModels[0].model);
    EXPECT_EQ(r.weatheredModels.size(), 2u);
}

TEST_F(ModelCaches, FortyNinthWeatheredVariantEvictsTheLeastRecent)
{
    const std::array<uint32_t, 8> ids = identityPerVariant();
    const Model* bases[] = {&r.partKindModels[1].model, &r.partKindModels[68].model, &r.partKindModels[16].model};
    std::vector<const Model*> built;
    // Three bases, two wear levels and eight variants fill the cache with exactly 48 entries in a
    // known order, so built[1] is the first base at 0.5 with the second identity.
    for (const Model* base : bases) {
        for (float second : {0.5f, 0.8f}) {
            for (uint32_t id : ids) {
                built.push_back(r.cachedModel(base, worn(id, second)));
            }
        }
    }
    ASSERT_EQ(r.weatheredModels.size(), 48u);
    // The first is used again this frame; the second is now the least recent.
    EXPECT_EQ(r.cachedModel(bases[0], worn(ids[0], 0.5f)), built[0]);
    const int32_t firstKey = r.weatheredModels[0]->variantKey;
    // Keys are copied before the eviction. Afterwards the entry is gone, and a new model could be
    // given its old address.
    const int32_t victimKey = r.weatheredModels[1]->variantKey;
    const Model* victim = built[1];
    // One marker goes on the victim's own mesh and one on its medium copy, so an empty map at the
    // end shows that both were released.
    r.meshOrigins[victim->meshes[0].vertices] = Vec3{1.0, 2.0, 3.0};
    r.meshOrigins[r.lodPairs.at(victim).medium.meshes[0].vertices] = Vec3{1.0, 2.0, 3.0};

    r.cachedModel(&r.jeepComponentModels[7].model, worn(ids[0], 0.5f));
    EXPECT_EQ(r.weatheredModels.size(), 48u);
    // 48 builds to fill the cache and one for the newcomer; using the first again cost none.
    EXPECT_EQ(r.weatheredBuilds, 49);
    const auto hasKey = [&](int32_t key) {
        return std::any_of(r.weatheredModels.begin(), r.weatheredModels.end(),
                           [&](const auto& entry) { return entry->variantKey == key; });
    };
    EXPECT_FALSE(hasKey(victimKey));
    EXPECT_TRUE(hasKey(firstKey));
    // Only the models still cached are bounded and paired; the victim's origins went
    // with its meshes.
    EXPECT_EQ(r.lodPairs.size(), 48u);
    EXPECT_EQ(r.modelBounds.size(), 48u);
    for (const auto& entry : r.weatheredModels) {
        EXPECT_EQ(r.lodPairs.count(&entry->model), 1u);
        EXPECT_TRUE(hasBounds(r, &entry->model));
    }
    EXPECT_TRUE(r.meshOrigins.empty());
}

TEST_F(ModelCaches, SheetsAreSharedAcrossIdentitiesOfOneLook)
{
    const std::array<uint32_t, 8> ids = identityPerVariant();
    uint32_t twin = ids[3] + 1;
    // Looks for a second identity that also has variant 3, to show that the variant counts and not
    // the identity itself.
    while (finishVariant(worn(twin, 0.5f)) != 3) {
        ++twin;
    }
    const Vec3 size{1.5, 0.04, 0.75};
    const Model* a = r.sheetModel(1, size, worn(ids[3], 0.5f));
    // The identity and the exact wear differ, but variant and level agree, so the sheet is shared.
    EXPECT_EQ(r.sheetModel(1, size, worn(twin, 0.6f)), a);
    EXPECT_NE(r.sheetModel(1, size, worn(ids[4], 0.5f)), a);
    // The part kind separates sheets even when size and finish are equal.
    EXPECT_NE(r.sheetModel(68, size, worn(ids[3], 0.5f)), a);
    Finish cropped = worn(ids[3], 0.5f);
    cropped.cropSize = {0.5, 1.0};
    EXPECT_NE(r.sheetModel(1, size, cropped), a);

    // Unworn and identity-0 sheets share one model per size and crop.
    const Model* plain = r.sheetModel(68, size, Finish{});
    EXPECT_EQ(r.sheetModel(68, size, worn(0, 0.9f, 0.9f)), plain);
    EXPECT_EQ(r.sheetModel(68, size, worn(ids[5], 0.2f)), plain);

    // A sheet handed to the weathered cache stays in the sheet cache.
    EXPECT_EQ(r.cachedModel(plain, worn(ids[3], 0.5f)), r.sheetModel(68, size, worn(ids[3], 0.5f)));
    // The weathered cache passed the sheet on, so it kept no entry of its own.
    EXPECT_EQ(r.weatheredModels.size(), 0u);

    uint64_t bytes = 0;
    for (const auto& entry : r.sheetModels) {
        EXPECT_GT(entry->vertexBytes, 0u);
        bytes += entry->vertexBytes;
        EXPECT_EQ(r.lodPairs.count(&entry->model), 1u);
    }
    // The running total has to match the sum over the entries, since the memory limit is judged by
    // it.
    EXPECT_EQ(r.sheetBytes, bytes);
}

TEST_F(ModelCaches, SheetCacheKeepsToItsCountAndMemory)
{
    std::vector<const Model*> built;
    for (int i = 0; i < 64; ++i) {
        // Widths run from 0.50 to 1.13 in steps of a centimetre, so no two sheets share an entry.
        built.push_back(r.sheetModel(68, {0.5 + 0.01 * i, 0.01, 0.5}, Finish{}));
    }
    ASSERT_EQ(r.sheetModels.size(), 64u);
    r.sheetModel(68, {0.5, 0.01, 0.5}, Finish{});  // the first, used again
    r.meshOrigins[built[1]->meshes[0].vertices] = Vec3{4.0, 0.0, 4.0};
    r.sheetModel(68, {2.0, 0.01, 2.0}, Finish{});
    const auto hasWidth = [&](double width) {
        return std::any_of(r.sheetModels.begin(), r.sheetModels.end(),
                           [&](const auto& entry) { return entry->sizeX == width; });
    };
    EXPECT_EQ(r.sheetModels.size(), 64u);
    // This is the same sum as for i = 1, so the exact comparison of doubles in hasWidth can find
    // it if it is still there.
    EXPECT_FALSE(hasWidth(0.5 + 0.01));
    EXPECT_TRUE(hasWidth(0.5));
    EXPECT_TRUE(hasWidth(2.0));
    EXPECT_EQ(r.lodPairs.size(), 64u);
    EXPECT_EQ(r.modelBounds.size(), 64u);
    EXPECT_TRUE(r.meshOrigins.empty());

    // Memory: with the cache's bytes at the limit, the next sheet evicts until it fits.
    SheetModelEntry& heavy = *r.sheetModels.front();
    // The width is copied because heavy refers to an entry that the next call destroys.
    const double heavyWidth = heavy.sizeX;
    const uint64_t filler = maxSheetBytes - r.sheetBytes;
    // The filler is added to the entry as well as to the total, so that evicting this one entry
    // takes the whole amount off again.
    heavy.vertexBytes += filler;
    r.sheetBytes += filler;
    // The oldest possible use makes this entry the first to go.
    heavy.lastUse = 0;
    r.sheetModel(68, {3.0, 0.01, 3.0}, Finish{});
    EXPECT_FALSE(hasWidth(heavyWidth));
    EXPECT_TRUE(hasWidth(3.0));
    EXPECT_LE(r.sheetBytes, maxSheetBytes);
    // One eviction freed both the place and the bytes, so the count is back at 64 with the new
    // sheet.
    EXPECT_EQ(r.sheetModels.size(), 64u);
}

TEST_F(ModelCaches, FoldingTheSoftTopRewritesItsModelInPlace)
{
    Part top;
    top.id = 11;
    top.kind = 98;
    top.openAnimation = 0.2f;
    const Model* first = r.animatedPartModel(top);
    ASSERT_EQ(first->meshCount, 1);
    float* positions = first->meshes[0].vertices;
    r.meshOrigins[positions] = Vec3{};  // a marker: releasing the model erases it

    top.openAnimation = 0.3f;
    const Model* folded = r.animatedPartModel(top);
    EXPECT_EQ(folded, first);
    EXPECT_EQ(folded->meshes[0].vertices, positions);
    EXPECT_EQ(r.meshOrigins.count(positions), 1u);
    const MeshBuilder expected = buildRoadsterTopMesh(0.3f);
    const std::size_t last = expected.vertices.size() - 1;
    // Positions are packed as x, y, z, so 3 * last + 1 is the height of the last vertex.
    EXPECT_EQ(positions[3 * last + 1], expected.vertices[last].position.y);
    EXPECT_EQ(r.animatedParts.at(11)->openFraction, 0.3f);
    EXPECT_TRUE(hasBounds(r, folded));

    // Another finish builds the model anew.
    top.finish = worn(5, 0.5f);
    r.animatedPartModel(top);
    // The old pointer serves only as a map key here; its memory has been released.
    EXPECT_EQ(r.meshOrigins.count(positions), 0u);
    EXPECT_EQ(r.animatedParts.at(11)->finish, top.finish);
}

TEST_F(ModelCaches, SixtyFifthAnimatedPartEvictsTheLeastRecent)
{
    Part door;
    door.kind = 37;
    door.openAnimation = 0.5f;
    for (int32_t id = 1; id <= 64; ++id) {
        door.id = id;
        r.animatedPartModel(door);
    }
    // Part 1 is used again, which leaves part 2 as the oldest.
    door.id = 1;
    r.animatedPartModel(door);
    r.meshOrigins[r.animatedParts.at(2)->model.meshes[0].vertices] = Vec3{};
    door.id = 65;
    r.animatedPartModel(door);
    EXPECT_EQ(r.animatedParts.size(), 64u);
    EXPECT_EQ(r.animatedParts.count(2), 0u);
    EXPECT_EQ(r.animatedParts.count(1), 1u);
    EXPECT_EQ(r.animatedParts.count(65), 1u);
    EXPECT_EQ(r.modelBounds.size(), 64u);
    EXPECT_TRUE(r.meshOrigins.empty());
}

TEST_F(ModelCaches, RewriteRefusesAListOfAnotherLength)
{
    Model box = boxModel();
    const std::vector<float> before(box.meshes[0].vertices, box.meshes[0].vertices + 3 * box.meshes[0].vertexCount);
    std::vector<MeshVertex> list(static_cast<std::size_t>(box.meshes[0].vertexCount) - 1);
    for (MeshVertex& v : list) {
        v.position = {9.0f, 9.0f, 9.0f};
    }
    // One vertex too few is refused as a whole, and the model keeps its old positions.
    EXPECT_FALSE(rewriteModelVertices(box, list));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), box.meshes[0].vertices));
    list.push_back(list.back());
    EXPECT_TRUE(rewriteModelVertices(box, list));
    EXPECT_EQ(box.meshes[0].vertices[0], 9.0f);
    UnloadModel(box);
}

}  // namespace
}  // namespace korvale
