#pragma once
// An App on a temporary save root under one hidden window per test program, with
// helpers that aim the player's view at a world point and play mouse buttons and
// keys one frame at a time. The renderer stays unloaded unless a test loads it, so
// scene picks miss and only the tools' own shape tests find targets.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/support/temp_dir.h"

namespace korvale::interactiontest {

inline AutomationEvent inputEvent(unsigned int type, int p0)
{
    return AutomationEvent{0, type, {p0, 0, 0, 0}};
}

class InteractionWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(1440, 900, "interaction test");
            SetExitKey(KEY_NULL);
        }
        ASSERT_TRUE(IsWindowReady());
        if (GetScreenWidth() != 1440 || GetScreenHeight() != 900) {
            SetWindowSize(1440, 900);
        }
        ASSERT_EQ(GetScreenHeight(), 900);
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        releaseInput();
    }
    void TearDown() override
    {
        releaseInput();
        app.reset();
    }

    static void releaseInput()
    {
        for (int key : {KEY_R, KEY_X, KEY_BACKSPACE, KEY_LEFT_SHIFT}) {
            PlayAutomationEvent(inputEvent(INPUT_KEY_UP, key));
        }
        for (int button : {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE}) {
            PlayAutomationEvent(inputEvent(INPUT_MOUSE_BUTTON_UP, button));
        }
        PollInputEvents();
    }
    // The button's edge lasts until the next frame ends.
    static void button(int which, bool down)
    {
        PlayAutomationEvent(inputEvent(down ? INPUT_MOUSE_BUTTON_DOWN : INPUT_MOUSE_BUTTON_UP, which));
    }
    static void key(int which, bool down)
    {
        PlayAutomationEvent(inputEvent(down ? INPUT_KEY_DOWN : INPUT_KEY_UP, which));
    }
    static void endFrame() { PollInputEvents(); }
    // One frame of the connection tools (fuel hose and mechanical link) with the left
    // button going down or up.
    void toolButtonFrame(bool down)
    {
        button(MOUSE_BUTTON_LEFT, down);
        app->updateFuelHoseTool();
        endFrame();
    }
    // One frame of the connection tools with the key going down (it stays down).
    void toolKeyFrame(int which)
    {
        key(which, true);
        app->updateFuelHoseTool();
        endFrame();
    }

    // Turns the player's look so that the aim ray passes through the point; the eye
    // moves a little with the body's turn, so the look is refined a few times.
    void aimAt(const Vec3& point)
    {
        for (int i = 0; i < 4; ++i) {
            const ViewRay ray = app->viewRay();
            const Vec3 d = point - ray.origin;
            const double l = length(d);
            app->world.playerPitch = static_cast<float>(std::asin(d.y / l));
            app->world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
        }
    }

    test::TempDir data;
    std::unique_ptr<App> app;
};

}  // namespace korvale::interactiontest
