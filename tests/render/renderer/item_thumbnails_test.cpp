// Item icons and thumbnails: transparent pictures for kinds without a model, the
// model choice, the shared model left as it was, the cache key, least-recent
// eviction, never evicting what the current frame was handed, and the wear tint;
// the attachment-face check and the point-to-model distance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "gfx/image.h"
#include "render/mesh/mesh_builder.h"
#include "render/renderer/item_icons.h"
#include "sim/construction/part_kind.h"
#include "tests/render/renderer/draw_watch.h"

namespace korvale {
namespace {

// Reads one pixel of a render texture (origin top-left of the picture).
Color texel(const RenderTexture2D& target, int x, int y)
{
    // The whole texture is copied back from the GPU into an image owned by this function, so it
    // has to be unloaded before returning.
    Image image = LoadImageFromTexture(target.texture);
    const Color c = GetImageColor(image, x, y);
    UnloadImage(image);
    return c;
}

int opaqueTexels(const RenderTexture2D& target)
{
    Image image = LoadImageFromTexture(target.texture);
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Faintly visible pixels count too, so a result of 0 means a completely transparent
            // picture.
            count += GetImageColor(image, x, y).a > 0 ? 1 : 0;
        }
    }
    UnloadImage(image);
    return count;
}

// Only the length and the count vary. The cache tests use lengths 0.01 apart to get as many
// different pictures as they need.
ItemRecord plank(float length, int32_t count = 1)
{
    ItemRecord item;
    item.kind = 1;
    item.count = count;
    item.sizeX = length;
    item.sizeY = 0.375f;
    item.sizeZ = 0.125f;
    return item;
}

class ItemPictures : public rendertest::LoadedRendererTest {
protected:
    // The cached textures are released before the base class takes the renderer down, while the
    // graphics context is still there. Clearing the list afterwards leaves no stale ids to be
    // unloaded a second time.
    void TearDown() override
    {
        for (ThumbnailEntry& entry : impl().thumbnails) {
            UnloadRenderTexture(entry.texture);
        }
        impl().thumbnails.clear();
        rendertest::LoadedRendererTest::TearDown();
    }
    // Ends the frame in progress and starts the next one.
    void nextFrame()
    {
        // Expects a frame to be open already and leaves a new one open. Eviction depends on which
        // frame a picture was last handed out in, so the cache tests use this to lift that
        // protection.
        EndDrawing();
        BeginDrawing();
    }
};

TEST_F(ItemPictures, IconsWithoutAModelAreTransparentAndModelsDrawSomething)
{
    for (int kind : {0, 28, 117}) {
        RenderTexture2D icon = renderer->renderItemIcon(kind);
        // A kind without a model still gets a real target of full size, so the caller can draw and
        // unload it like any other.
        EXPECT_NE(icon.id, 0u) << kind;
        EXPECT_EQ(icon.texture.width, 128) << kind;
        EXPECT_EQ(icon.texture.height, 128) << kind;
        EXPECT_EQ(opaqueTexels(icon), 0) << kind;
        // Icons belong to the caller and are unloaded here, unlike thumbnails, which stay in the
        // cache.
        UnloadRenderTexture(icon);
    }
    for (int kind : {1, 14, 31, 44}) {  // plank, dry wood, a garment, stone
        RenderTexture2D icon = renderer->renderItemIcon(kind);
        // 200 is little more than one percent of the 128 * 128 = 16384 pixels, enough to show that
        // something was drawn without fixing its shape.
        EXPECT_GT(opaqueTexels(icon), 200) << kind;
        UnloadRenderTexture(icon);
    }
}

TEST_F(ItemPictures, GarmentKindsUseTheirGarmentModel)
{
    Renderer::Impl& r = impl();
    // The garment's slot is the kind less 29, so kind 40 gives slot 11. Kind 28 lies just below
    // the range and must give null, not slot -1.
    EXPECT_EQ(r.iconModel(29), &r.garmentModels[0].model);
    EXPECT_EQ(r.iconModel(40), &r.garmentModels[11].model);
    EXPECT_EQ(r.iconModel(16), &r.campRadioModel.model);
    EXPECT_EQ(r.iconModel(0), nullptr);
    EXPECT_EQ(r.iconModel(28), nullptr);
}

TEST_F(ItemPictures, ThePictureLeavesTheSharedModelAsItWas)
{
    Model& model = impl().partKindModels[0].model;  // the plank's slot
    ASSERT_GT(model.materialCount, 0);
    // Copied before drawing, as are the shader ids. The plank's model is shared, so a transform or
    // shader left behind by the picture would show wherever else the model is drawn.
    const Matrix transform = model.transform;
    std::vector<unsigned int> shaders;
    for (int i = 0; i < model.materialCount; ++i) {
        shaders.push_back(model.materials[i].shader.id);
    }
    const RenderTexture2D picture = renderer->renderItemThumbnail(plank(3.0f));
    EXPECT_GT(opaqueTexels(picture), 200);
    EXPECT_EQ(std::memcmp(&transform, &model.transform, sizeof(Matrix)), 0);
    for (int i = 0; i < model.materialCount; ++i) {
        EXPECT_EQ(model.materials[i].shader.id, shaders[static_cast<std::size_t>(i)]);
    }
}

TEST_F(ItemPictures, TheKeyIgnoresTheCountButNotTheSize)
{
    const RenderTexture2D one = renderer->renderItemThumbnail(plank(2.0f, 1));
    const RenderTexture2D two = renderer->renderItemThumbnail(plank(2.0f, 2));
    const RenderTexture2D longer = renderer->renderItemThumbnail(plank(3.5f, 1));
    EXPECT_NE(one.id, 0u);
    // Equal ids mean that the second request was given the cached texture rather than a new one,
    // so three requests leave two entries.
    EXPECT_EQ(one.id, two.id);
    EXPECT_NE(one.id, longer.id);
    EXPECT_EQ(impl().thumbnails.size(), 2u);
    ItemRecord empty;
    EXPECT_EQ(renderer->renderItemThumbnail(empty).id, 0u);
    ItemRecord invalid = plank(2.0f, 500);  // beyond the stack limit
    // An invalid stack is turned away before the cache is touched: the id is 0 and the number of
    // entries stays the same.
    EXPECT_EQ(renderer->renderItemThumbnail(invalid).id, 0u);
    EXPECT_EQ(impl().thumbnails.size(), 2u);
}

TEST_F(ItemPictures, TheSixtyFifthEvictsTheLeastRecentFromAnEarlierFrame)
{
    // Lengths 1.00 to 1.63 fill the cache exactly to its limit within one frame.
    for (int i = 0; i < 64; ++i) {
        renderer->renderItemThumbnail(plank(1.0f + 0.01f * static_cast<float>(i)));
    }
    nextFrame();
    // Looking the first one up makes the second the least recent.
    const unsigned int first = renderer->renderItemThumbnail(plank(1.0f)).id;
    // Entries stay in the order they were added, so index 1 is the second plank. Its id must be
    // read before the next request, which removes it.
    const unsigned int second = impl().thumbnails[1].texture.id;
    // 5.0 is not among the lengths used above, so this needs a new entry and pushes one out.
    renderer->renderItemThumbnail(plank(5.0f));
    ASSERT_EQ(impl().thumbnails.size(), 64u);
    std::set<unsigned int> ids;
    for (const ThumbnailEntry& entry : impl().thumbnails) {
        ids.insert(entry.texture.id);
    }
    EXPECT_TRUE(ids.count(first));
    EXPECT_FALSE(ids.count(second));
    EXPECT_FALSE(glIsFramebuffer(second));  // unloaded, not just forgotten
}

TEST_F(ItemPictures, EverythingHandedOutThisFrameStaysUntilTheFrameEnds)
{
    std::vector<unsigned int> handedOut;
    // Goes 36 past the limit of 64 in a single frame. Nothing may be evicted yet, because the
    // caller could still be drawing with any of these textures.
    for (int i = 0; i < 100; ++i) {
        handedOut.push_back(renderer->renderItemThumbnail(plank(1.0f + 0.01f * static_cast<float>(i))).id);
    }
    EXPECT_EQ(impl().thumbnails.size(), 100u);
    for (unsigned int id : handedOut) {
        EXPECT_TRUE(glIsFramebuffer(id)) << id;
    }
    nextFrame();
    // The next frame's first request trims back to the limit, least recent first.
    const unsigned int last = renderer->renderItemThumbnail(plank(1.99f)).id;
    // 1.99 is the length of the hundredth plank (1 + 0.01 * 99), so a request that finds its
    // picture still trims the cache.
    EXPECT_EQ(last, handedOut[99]);
    EXPECT_EQ(impl().thumbnails.size(), 64u);
    // 100 - 64 = 36, so the planks at 0 to 35 go and those at 36 to 99 remain.
    for (int i = 0; i < 36; ++i) {
        EXPECT_FALSE(glIsFramebuffer(handedOut[static_cast<std::size_t>(i)])) << i;
    }
    for (int i = 36; i < 100; ++i) {
        EXPECT_TRUE(glIsFramebuffer(handedOut[static_cast<std::size_t>(i)])) << i;
    }
}

TEST_F(ItemPictures, WearDarkensKindsWithACondition)
{
    ItemRecord worn;
    worn.kind = 6;  // wheel: carries a condition
    worn.count = 1;
    struct Case {
        float condition;
        int grey;
    };
    // At condition 0 the tint multiplies colours by 183 / 255, about 0.72, so no channel can
    // exceed 183; at 100 it leaves them unchanged.
    for (const Case c : {Case{0.0f, 183}, Case{100.0f, 255}}) {
        worn.condition = c.condition;
        const RenderTexture2D picture = renderer->renderItemThumbnail(worn);
        ASSERT_NE(picture.id, 0u);
        const Color centre = texel(picture, 64, 64);
        // The centre must lie on the wheel, because a transparent background pixel would meet the
        // brightness limit as well.
        EXPECT_EQ(centre.a, 255);
        EXPECT_LE(std::max({centre.r, centre.g, centre.b}), c.grey) << c.condition;
    }
    const Color dark = texel(impl().thumbnails[0].texture, 64, 64);
    const Color bright = texel(impl().thumbnails[1].texture, 64, 64);
    // The ratio is checked on the same pixel of both pictures. A bright red of 200 should become
    // 200 * 183 / 255 = 143.5, and the margin of 3 absorbs rounding to whole colour steps.
    EXPECT_NEAR(static_cast<float>(dark.r), static_cast<float>(bright.r) * 183.0f / 255.0f, 3.0f);
}

TEST_F(ItemPictures, AttachFacesLieOnEveryLoadedKind)
{
    for (int kind = 0; kind < partKindCount; ++kind) {
        if (kind == kindValue(PartKind::TrailerBed) || kind == kindValue(PartKind::ReferenceBusFrame)) {
            continue;  // faces of these two sit off their models: a model fault reported to its owner
        }
        EXPECT_TRUE(renderer->attachFacesWithinModel(kind)) << kind;
    }
    // Numbers outside the part kinds, past the end or negative, must give false instead of
    // indexing the table.
    EXPECT_FALSE(renderer->attachFacesWithinModel(99));
    EXPECT_FALSE(renderer->attachFacesWithinModel(-1));
    Model& slot = impl().partKindModels[40].model;
    // Saves the slot's pointers so that the loaded model can be put back. While the slot is empty
    // there is no surface for the faces to lie on, and the answer must be false.
    const Model saved = slot;
    slot = Model{};
    EXPECT_FALSE(renderer->attachFacesWithinModel(40));
    slot = saved;
}

TEST_F(ItemPictures, PointModelDistanceMeasuresToFacesEdgesAndNothing)
{
    MeshBuilder builder;
    builder.addBox(packColor(200, 200, 200), 1, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, MatrixIdentity());
    ModelEntry cube;
    cube.model = builder.toModel(false);
    struct Case {
        Vector3 p;
        float expected;
    };
    // The cube reaches 0.5 from the origin each way. Its centre gives 0.5, not 0, because the
    // distance is to the surface. From (1.5, 1.5, 0) the nearest point is on the edge at (0.5,
    // 0.5, 0), which gives the square root of 1 + 1.
    for (const Case c : {Case{{0.0f, 0.0f, 0.0f}, 0.5f}, Case{{0.0f, 2.0f, 0.0f}, 1.5f},
                         Case{{1.5f, 1.5f, 0.0f}, std::sqrt(2.0f)}, Case{{0.5f, 0.2f, 0.1f}, 0.0f}}) {
        EXPECT_NEAR(pointModelDistance(cube, c.p.x, c.p.y, c.p.z), c.expected, 1e-5f);
    }
    // Without meshes the distance is infinite, so a check against any finite tolerance fails
    // instead of passing by accident.
    EXPECT_TRUE(std::isinf(pointModelDistance(ModelEntry{}, 0.0f, 0.0f, 0.0f)));
    UnloadModel(cube.model);
}

}  // namespace
}  // namespace korvale
