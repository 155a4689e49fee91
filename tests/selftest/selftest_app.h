#pragma once
// One App per test program with its renderer and UI fonts loaded from the build's
// assets in a hidden window, on a fresh report directory whose "saves" folder is the
// save root, as a check run sets it up; and the small read-back helpers the capture
// tests share.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "selftest/support/fixture_report.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::selftesttest {

struct LoadedApp {
    test::TempDir reportDirectory;
    std::unique_ptr<App> app;
    LoadedApp()
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(320, 200, "self-test support test");
            SetExitKey(KEY_NULL);
        }
        std::filesystem::create_directories(reportDirectory.path / "saves");
        app = std::make_unique<App>(reportDirectory.path / "saves", reportDirectory.path.string() + "/");
        app->screenTable = gameScreens();
        app->renderer.load(korvale::test::assetsDir());
        app->ui.font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48,
                                  nullptr, 0);
        app->ui.titleFont = LoadFontEx(
            korvale::test::assetFile("fonts/BarlowCondensed-SemiBold.ttf").c_str(), 144, nullptr, 0);
    }
    // The App leaves its fonts to whoever loaded them, as the client's shutdown does.
    ~LoadedApp()
    {
        UnloadFont(app->ui.font);
        UnloadFont(app->ui.titleFont);
    }
    LoadedApp(const LoadedApp&) = delete;
    LoadedApp& operator=(const LoadedApp&) = delete;
};

// Ends the program's App when the test run ends, before exit: a stream build still in
// flight reads the world's content caches, which exit would destroy before a static App.
class LoadedAppRelease : public ::testing::Environment {
public:
    explicit LoadedAppRelease(LoadedApp*& loaded) : loaded(loaded) {}
    void TearDown() override
    {
        delete loaded;
        loaded = nullptr;
    }

private:
    LoadedApp*& loaded;
};

// The program's App in play on a World with the player on open ground, the window at
// width x height.
inline App& playingApp(int width = 320, int height = 200)
{
    static LoadedApp* loaded = nullptr;
    if (loaded == nullptr) {
        loaded = new LoadedApp;
        ::testing::AddGlobalTestEnvironment(new LoadedAppRelease(loaded));
    }
    App& app = *loaded->app;
    if (GetScreenWidth() != width || GetScreenHeight() != height) {
        SetWindowSize(width, height);
    }
    app.ui.layOut(width, height);
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.playerPosition = Vec3{5.0, world.groundHeight(5.0, -20.0), -20.0};
    world.timeOfDay = 12.0f;
    world.hotbar = Hotbar{};
    app.world = world;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.buildMode = false;
    // Fixtures that leave their App state behind (the capture flag, the hose tool) do not
    // hand it to the next test.
    app.hudHidden = false;
    app.connectionMode = false;
    app.fuelHoseTool = App::FuelHoseTool{};
    app.linkMode = 0;
    app.placement = PlacementState{};
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;
    app.notice.clear();
    app.noticeTime = 0.0f;
    return app;
}

// A report on its own stream.
struct TestReport {
    std::ostringstream text;
    FixtureReport report{text};
    explicit TestReport(CheckForm form = CheckForm::Current) { report.form = form; }
};

// An image released when it goes out of scope.
struct Picture {
    Image image{};
    explicit Picture(Image i) : image(i) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { UnloadImage(image); }
    Color at(int x, int y) const { return GetImageColor(image, x, y); }
};

// Pixels whose largest channel difference exceeds tolerance.
inline int pixelsDiffering(const Picture& a, const Picture& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.image.height; ++y) {
        for (int x = 0; x < a.image.width; ++x) {
            const Color p = a.at(x, y);
            const Color q = b.at(x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (d > tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// One presented frame of a single colour.
inline void presentColour(Color colour)
{
    BeginDrawing();
    ClearBackground(colour);
    EndDrawing();
}

// How many times part stands in text.
inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace korvale::selftesttest
