#pragma once
// Whole frames of the App (App::draw) in the UI tests' hidden window, clicks at layout
// points through the input playback, and journeys with saves planted on disk.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_text_writer.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale::uitest {

// A screen value that draws no body: only the world (nothing before the renderer is
// loaded) and what App::draw adds on every screen.
constexpr App::Screen bareScreen = static_cast<App::Screen>(40);

class AppFrames : public UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        moveMouse(2.0f, 2.0f);
    }
    void TearDown() override
    {
        if (app) {
            app->hud.atlas = Texture2D{};  // the fixture's skin, unloaded once by it
        }
        UiWindow::TearDown();
    }
    // One App::draw, read back after it presented.
    Image draw()
    {
        app->draw();
        return LoadImageFromScreen();
    }
    void step() { const Shot shot(draw()); }
    // A left press at the layout point for one frame, then one frame released.
    void click(float x, float y)
    {
        const Vector2 at = app->ui.toScreen(x, y);
        moveMouse(at.x, at.y);
        setButton(MOUSE_BUTTON_LEFT, true);
        step();
        setButton(MOUSE_BUTTON_LEFT, false);
        step();
        moveMouse(2.0f, 2.0f);
    }
    Color pixel(const Shot& shot, float x, float y) const
    {
        const Vector2 at = app->ui.toScreen(x, y);
        return shot.at(at.x, at.y);
    }
    // Window pixels of the layout rectangle whose colour lies farther than tolerance
    // from the background colour.
    int pixelsUnlike(const Shot& shot, Rectangle layout, Color background, int tolerance) const
    {
        const Vector2 from = app->ui.toScreen(layout.x, layout.y);
        const Vector2 to = app->ui.toScreen(layout.x + layout.width, layout.y + layout.height);
        int count = 0;
        for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
            for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
                if (px >= 0 && py >= 0 && px < shot.image.width && py < shot.image.height &&
                    colourDistance(shot.at(static_cast<float>(px), static_cast<float>(py)), background) > tolerance) {
                    ++count;
                }
            }
        }
        return count;
    }

    std::filesystem::path root() const { return app->saveRoot; }
    // A journey directory with its name file.
    std::string journey(const std::string& id, const std::string& name)
    {
        std::filesystem::create_directories(root() / id);
        test::plant(root() / id / "name.txt", name + "\n");
        return id;
    }
    // A loadable save of a plain World with this seed.
    void plantSave(const std::string& id, const std::string& file, uint32_t seed)
    {
        World world;
        world.seed = seed;
        std::string message;
        const std::string text = writeWorldText(world, message);
        ASSERT_FALSE(text.empty()) << message;
        test::plant(root() / id / file, text);
    }
    // The manual save file name of ordinal 0..59: later ordinals are newer.
    static std::string manualSave(int ordinal)
    {
        char name[64];
        std::snprintf(name, sizeof name, "manual_20250101T00%02d00000_%08d.sav", ordinal, ordinal + 1);
        return name;
    }
};

}  // namespace korvale::uitest
