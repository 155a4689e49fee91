// The frame a new player gets, read back whole: App::draw at 1280 x 720 at the camp of
// seed 1977 just after NEW JOURNEY, with every option at its default and the game's
// start-up assets, drawn again until the terrain stream has settled. The renderer's
// ways of drawing less (shader variants, view culling, the backdrop last, the ground's
// hidden faces) must give the frame they stand in for.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/core/app.h"
#include "app/core/client_entry.h"
#include "app/core/main_loop.h"
#include "app/core/startup_profile.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer_impl.h"
#include "save/options.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using gfxtest::OwnedImage;

constexpr int width = 1280;
constexpr int height = 720;

// Pixels whose colour differs between two frames of the fixture's size.
int differingPixels(const OwnedImage& a, const OwnedImage& b) { return gfxtest::differingPixels(a, b, width, height); }

class PlayerCampFrame : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        ASSERT_TRUE(gfxtest::resizeTestWindow(width, height));
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->options = Options{};
        app->startupAntiAliasing = app->options.antialiasing;
        app->assetsDirectory = test::assetsDir();
        app->ui.audio = &app->audio;
        StartupProfile unrecorded;
        loadStartupAssets(*app, test::assetsDir(), unrecorded);
        ASSERT_TRUE(app->renderer.loaded());
        app->newWorldName = "Wanderer";
        app->newSeedText = "1977";
        app->startNewJourney();
        ASSERT_EQ(app->screen, App::Screen::Playing) << app->notice;
    }
    // The game's own shut-down releases what its start-up loaded; it closes the window,
    // which the next window test opens again.
    void TearDown() override
    {
        StartupProfile unrecorded;
        shutDownClient(app, unrecorded, 0);
    }

    // The frame App::draw leaves, drawn again until the terrain stream has nothing in
    // flight and nothing held back.
    OwnedImage frame()
    {
        rendertest::drawUntilStreamSettles(*app->renderer.impl, [this] { app->draw(); });
        app->draw();
        return OwnedImage(LoadImageFromScreen());
    }

    test::TempDir data;
    std::unique_ptr<App> app;
};

TEST_F(PlayerCampFrame, ShowsSkyOverSandAndEachWayOfDrawingLessGivesTheSameFrame)
{
    const OwnedImage drawn = frame();
    // Blue sky at the top of the view, and sand in the camp's ground below the tarp.
    const Color sky = drawn.at(width / 2, 120);
    EXPECT_GT(sky.b, sky.r + 40) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
    const Color ground = drawn.at(width / 2, 500);
    EXPECT_GT(ground.r, ground.b) << int(ground.r) << "," << int(ground.g) << "," << int(ground.b);

    Renderer::Impl& r = *app->renderer.impl;
    struct Case {
        const char* name;
        bool Renderer::Impl::*lever;
        int allowed;  // differing pixels the lever may leave
    };
    // Culling the ground's back faces may change the pixels where a seam between two
    // ground meshes showed a back face, and culling closed shells' insides those where
    // an inside tied an outside in depth along the shell's outline; the backdrop drawn
    // last is what lets the pass leave those insides out. Every other way gives the
    // frame to the pixel.
    const Case cases[] = {
        {"shader variants", &Renderer::Impl::worldVariantsOn, 0},
        {"view culling", &Renderer::Impl::viewCullingOn, 0},
        {"the backdrop last", &Renderer::Impl::backdropLastOn, 16},
        {"the ground's back faces culled", &Renderer::Impl::groundFaceCullingOn, 16},
        {"closed shells' insides culled", &Renderer::Impl::closedFaceCullingOn, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.*c.lever = false;
        const OwnedImage whole = frame();
        r.*c.lever = true;
        EXPECT_LE(differingPixels(drawn, whole), c.allowed);
    }
}

}  // namespace
}  // namespace korvale
