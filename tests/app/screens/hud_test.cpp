/*
 * Loads the HUD's flame, atlas and item icon textures into a real graphics context and checks
 * their ids and sizes, with the asset folder present and absent. An id of 0 means no texture
 * throughout. Each test builds its own Hud and Renderer, while the window is shared by the whole
 * process.
 */
#include "app/state/hud.h"

#include <gtest/gtest.h>

#include "app/screens/hud_atlas.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

class HudTextures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Textures need a graphics context, so a window must exist first. Nothing here closes it,
        // so later tests find it ready and skip this. The hidden flag only works if set before
        // InitWindow.
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            SetTraceLogLevel(LOG_ERROR);
            InitWindow(320, 240, "hud test");
        }
        ASSERT_TRUE(IsWindowReady());
    }
};

// Covers only the two plain textures; item icons are render textures and need UnloadRenderTexture.
void unload(Hud& hud)
{
    if (hud.flame.id != 0) {
        UnloadTexture(hud.flame);
    }
    if (hud.atlas.id != 0) {
        UnloadTexture(hud.atlas);
    }
}

TEST_F(HudTextures, FlameIsResizedAndTheAtlasLoadsWhole)
{
    Renderer renderer;
    Hud hud;
    hud.loadTextures(korvale::test::assetsDir(), renderer);
    EXPECT_NE(hud.flame.id, 0u);
    EXPECT_EQ(hud.flame.width, 96);
    EXPECT_EQ(hud.flame.height, 96);
    EXPECT_NE(hud.atlas.id, 0u);
    EXPECT_EQ(hud.atlas.width, hudAtlasWidth);
    EXPECT_EQ(hud.atlas.height, hudAtlasHeight);
    EXPECT_EQ(hud.itemIcons[0].id, 0u);  // kind 0 is never filled
    unload(hud);
}

TEST_F(HudTextures, EveryItemKindGetsAnIconOnceTheRendererIsLoaded)
{
    Renderer renderer;
    // Must precede loadTextures, which takes the icons from this renderer.
    renderer.load(korvale::test::assetsDir());
    ASSERT_TRUE(renderer.loaded());
    Hud hud;
    hud.loadTextures(korvale::test::assetsDir(), renderer);
    EXPECT_EQ(hud.itemIcons[0].id, 0u);
    for (int kind = 1; kind < hudItemIconCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_NE(hud.itemIcons[static_cast<std::size_t>(kind)].id, 0u);
        EXPECT_EQ(hud.itemIcons[static_cast<std::size_t>(kind)].texture.width, 128);
    }
    // A plank's icon shows the plank: some pixels are opaque.
    Image plank = LoadImageFromTexture(hud.itemIcons[1].texture);
    int opaque = 0;
    for (int y = 0; y < plank.height; ++y) {
        for (int x = 0; x < plank.width; ++x) {
            // Alpha runs 0 to 255, so above 200 leaves out faint edge pixels.
            opaque += GetImageColor(plank, x, y).a > 200 ? 1 : 0;
        }
    }
    UnloadImage(plank);
    EXPECT_GT(opaque, 100);
    for (RenderTexture2D& icon : hud.itemIcons) {
        if (icon.id != 0) {
            UnloadRenderTexture(icon);
        }
    }
    unload(hud);
}

TEST_F(HudTextures, MissingFilesLeaveEmptyTextures)
{
    Renderer renderer;
    Hud hud;
    hud.loadTextures("/nonexistent/assets", renderer);
    EXPECT_EQ(hud.flame.id, 0u);
    EXPECT_EQ(hud.atlas.id, 0u);
}

}  // namespace
}  // namespace korvale
