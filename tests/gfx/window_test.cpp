#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/gl_core.h"
#include "tests/gfx/window_fixture.h"
#include "tests/support/child_run.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::sameColor;

class GfxWindow : public korvale::gfxtest::WindowTest {};

TEST_F(GfxWindow, CaptureAfterSetWindowSizeHasTheRequestedSize)
{
    struct Case {
        int width;
        int height;
    };
    const Case sizes[] = {{400, 300}, {256, 160}, {640, 360}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetWindowSize(c.width, c.height);
        EXPECT_EQ(GetScreenWidth(), c.width);
        EXPECT_EQ(GetScreenHeight(), c.height);
        OwnedImage shot(captureFrame(BLACK, [&] { DrawRectangle(c.width - 4, c.height - 4, 4, 4, RED); }));
        ASSERT_EQ(shot.image.width, c.width);
        ASSERT_EQ(shot.image.height, c.height);
        EXPECT_TRUE(colorIs(shot.at(c.width - 1, c.height - 1), RED));
        EXPECT_TRUE(colorIs(shot.at(c.width - 5, c.height - 5), BLACK));
        // Still the requested size a few frames later, once the server has answered.
        for (int i = 0; i < 3; ++i) {
            BeginDrawing();
            EndDrawing();
        }
        EXPECT_EQ(GetScreenWidth(), c.width);
        EXPECT_EQ(GetRenderWidth(), c.width);
    }
}

TEST_F(GfxWindow, StateFlags)
{
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_HIDDEN));
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_RESIZABLE));
    EXPECT_FALSE(IsWindowState(FLAG_MSAA_4X_HINT));  // not asked for at creation
    SetWindowState(FLAG_MSAA_4X_HINT);                // query only
    EXPECT_FALSE(IsWindowState(FLAG_MSAA_4X_HINT));
    SetWindowState(FLAG_BORDERLESS_WINDOWED_MODE);    // only the toggle enters it
    EXPECT_FALSE(IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE));
    EXPECT_FALSE(IsWindowFullscreen());

    SetWindowState(FLAG_VSYNC_HINT);
    EXPECT_TRUE(IsWindowState(FLAG_VSYNC_HINT));
    ClearWindowState(FLAG_VSYNC_HINT);
    EXPECT_FALSE(IsWindowState(FLAG_VSYNC_HINT));

    SetWindowState(FLAG_WINDOW_UNDECORATED);
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    ClearWindowState(FLAG_WINDOW_UNDECORATED);
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    EXPECT_FALSE(IsWindowState(0));
}

TEST_F(GfxWindow, TargetFrameRateReadsBackAsSet)
{
    EXPECT_EQ(GetTargetFPS(), 0);  // uncapped from the start
    SetTargetFPS(144);
    EXPECT_EQ(GetTargetFPS(), 144);
    SetTargetFPS(-5);
    EXPECT_EQ(GetTargetFPS(), 0);
    SetTargetFPS(1000);
    EXPECT_EQ(GetTargetFPS(), 1000);
    SetTargetFPS(0);
    EXPECT_EQ(GetTargetFPS(), 0);
}

TEST_F(GfxWindow, PresentedFrameCountStepsOncePerEndDrawing)
{
    const unsigned long long before = GetPresentedFrameCount();
    BeginDrawing();
    EXPECT_EQ(GetPresentedFrameCount(), before);  // a frame in progress is not counted
    EndDrawing();
    EXPECT_EQ(GetPresentedFrameCount(), before + 1);
    for (int i = 0; i < 3; ++i) {
        BeginDrawing();
        EndDrawing();
    }
    EXPECT_EQ(GetPresentedFrameCount(), before + 4);
}

TEST_F(GfxWindow, MonitorAndPlacementQueries)
{
    const int monitor = GetCurrentMonitor();
    EXPECT_GE(monitor, 0);
    EXPECT_GT(GetMonitorWidth(monitor), 0);
    EXPECT_GT(GetMonitorHeight(monitor), 0);
    EXPECT_EQ(GetMonitorWidth(99), 0);
    // Without panels (the virtual display has none) the work area is the whole monitor.
    const Rectangle area = GetMonitorWorkArea(monitor);
    const Vector2 origin = GetMonitorPosition(monitor);
    EXPECT_EQ(area.x, origin.x);
    EXPECT_EQ(area.y, origin.y);
    EXPECT_EQ(static_cast<int>(area.width), GetMonitorWidth(monitor));
    EXPECT_EQ(static_cast<int>(area.height), GetMonitorHeight(monitor));
    EXPECT_EQ(GetMonitorWorkArea(99).width, 0.0f);
    const Rectangle frame = GetWindowFrameSize();
    EXPECT_GE(frame.x, 0.0f);
    EXPECT_GE(frame.y, 0.0f);
    SetWindowPosition(30, 40);
    PollInputEvents();
    const Vector2 pos = GetWindowPosition();
    EXPECT_EQ(static_cast<int>(pos.x), 30);
    EXPECT_EQ(static_cast<int>(pos.y), 40);
}

TEST_F(GfxWindow, ApplicationDirectoryHoldsTheProgram)
{
    const std::string dir = GetApplicationDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(dir + "korvale_gfx_tests"));
}

TEST_F(GfxWindow, ClearBackgroundClearsDepthToo)
{
    auto square = [](float z, Color c) {
        rlBegin(RL_QUADS);
        rlColor4ub(c.r, c.g, c.b, c.a);
        rlVertex3f(0, 0, z);
        rlVertex3f(0, 20, z);
        rlVertex3f(20, 20, z);
        rlVertex3f(20, 0, z);
        rlEnd();
    };
    OwnedImage first(captureFrame(BLACK, [&] {
        rlEnableDepthTest();
        square(-0.1f, RED);  // near: depth 0.1
        rlDisableDepthTest();
    }));
    // The next frame is cleared, so a farther square must still show, even with
    // the depth mask left off by the frame before.
    OwnedImage second(captureFrame(BLACK, [&] {
        rlEnableDepthTest();
        square(-0.5f, GREEN);
        rlDisableDepthTest();
        rlDisableDepthMask();
    }));
    OwnedImage third(captureFrame(BLACK, [&] {
        rlEnableDepthMask();
        rlEnableDepthTest();
        square(-0.9f, BLUE);
        rlDisableDepthTest();
    }));
    EXPECT_TRUE(colorIs(first.at(5, 5), RED));
    EXPECT_TRUE(colorIs(second.at(5, 5), GREEN));
    EXPECT_TRUE(colorIs(third.at(5, 5), BLUE));
}

// Multisampling is fixed at window creation, so each case runs in a fresh process:
// the test starts its own program again with only itself selected. A software
// rasterizer takes the 4x request only when the environment keeps it.
TEST(GfxMultisampledWindow, CaptureIsTheResolvedFrameWhereTheRequestIsTaken)
{
    const char* child = std::getenv("KORVALE_GFX_MSAA_CHILD");
    if (child == nullptr) {
        for (const char* kept : {"1", "0"}) {
            SCOPED_TRACE(std::string("KORVALE_SOFTWARE_MSAA=") + kept);
            EXPECT_EQ(korvale::test::runTestInChild("GfxMultisampledWindow.CaptureIsTheResolvedFrameWhereTheRequestIsTaken",
                                                    {"KORVALE_GFX_MSAA_CHILD=1",
                                                     std::string("KORVALE_SOFTWARE_MSAA=") + kept},
                                                    "KORVALE_SOFTWARE_MSAA="),
                      0);
        }
        return;
    }
    SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_MSAA_4X_HINT);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(200, 100, "msaa");
    ASSERT_TRUE(IsWindowReady());
    EXPECT_TRUE(IsWindowState(FLAG_MSAA_4X_HINT));  // the request, whatever was taken
    const bool taken = !korvale::detail::softwareRasterizer() || std::string(std::getenv("KORVALE_SOFTWARE_MSAA")) == "1";
    // A steep and a shallow edge: with four samples a pixel the edge crosses is a
    // blend; drawn single-sampled every pixel is one side or the other.
    OwnedImage shot(captureFrame(BLACK, [] {
        DrawTriangle({0, 0}, {0, 100}, {100, 100}, WHITE);
        DrawTriangle({100, 0}, {100, 20}, {200, 0}, WHITE);
    }));
    ASSERT_EQ(shot.image.width, 200);
    EXPECT_TRUE(colorIs(shot.at(10, 90), WHITE));
    EXPECT_TRUE(colorIs(shot.at(90, 10), BLACK));
    int blended = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            blended += shot.at(x, y).r != 0 && shot.at(x, y).r != 255 ? 1 : 0;
        }
    }
    if (taken) {
        EXPECT_GT(blended, 120);  // about a pixel a row down the steep edge, more along the shallow one
    } else {
        EXPECT_EQ(blended, 0);
    }
    CloseWindow();
    EXPECT_FALSE(IsWindowReady());
}

}  // namespace
