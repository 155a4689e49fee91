// The character preview: what a too-small rectangle makes (nothing), the target's
// clamped size, and the figure read back opaque on a clear background.

#include <gtest/gtest.h>

#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/character_state.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"

namespace korvale {
namespace {

class CharacterPreview : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        renderer.load(assets.directory());
        ASSERT_TRUE(renderer.loaded());
    }
    rendertest::TestAssets assets{"character-preview"};
    Renderer renderer;
};

TEST_F(CharacterPreview, TinyRectangleCreatesNothingAndTheTargetSizeIsClamped)
{
    const Renderer::Impl& r = *renderer.impl;
    CharacterState state;
    UnloadImage(gfxtest::captureFrame(BLACK, [&] { renderer.drawCharacterPreview(state, 0, 0, 0.5f, 400, 0, 0); }));
    EXPECT_EQ(r.previewShader.id, 0u);
    EXPECT_EQ(r.previewTarget.id, 0u);
    EXPECT_FALSE(r.previewAvatar.keyValid);

    UnloadImage(gfxtest::captureFrame(BLACK, [&] { renderer.drawCharacterPreview(state, 0, 0, 2000, 60, 0, 0); }));
    EXPECT_NE(r.previewShader.id, 0u);
    EXPECT_EQ(r.previewTarget.texture.width, 768);
    EXPECT_EQ(r.previewTarget.texture.height, 128);
    const unsigned int target = r.previewTarget.id;
    UnloadImage(gfxtest::captureFrame(BLACK, [&] { renderer.drawCharacterPreview(state, 0, 0, 1500, 90, 1, 2); }));
    EXPECT_EQ(r.previewTarget.id, target);  // same clamped size: kept
}

TEST_F(CharacterPreview, FigureIsOpaqueOnAClearBackground)
{
    CharacterState state;
    state.clothing[1] = 31;  // a shirt: cloth beside the skin
    const Color background{20, 90, 200, 255};
    for (const float turn : {0.0f, 1.5707964f}) {
        SCOPED_TRACE(turn);
        gfxtest::OwnedImage frame(gfxtest::captureFrame(
            background, [&] { renderer.drawCharacterPreview(state, 80, 0, 160, 240, turn, 0); }));
        // Outside the rectangle and in its corners the screen shows through.
        for (const auto& [x, y] : {std::pair{10, 120}, std::pair{82, 2}, std::pair{237, 2}, std::pair{82, 237},
                                  std::pair{237, 237}}) {
            EXPECT_TRUE(gfxtest::sameColor(frame.at(x, y), background, 3)) << x << ", " << y;
        }
        // The chest at the middle and the head near the top are the figure.
        for (const auto& [x, y] : {std::pair{160, 90}, std::pair{160, 25}}) {
            const Color c = frame.at(x, y);
            EXPECT_FALSE(gfxtest::sameColor(c, background, 30)) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace korvale
