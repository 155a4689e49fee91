#pragma once

// What the client application's benchmarks set up alike: a scratch data directory, the
// hidden window and an App drawing with the build's UI fonts and skin.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/core/app.h"
#include "app/core/client_entry.h"
#include "app/core/startup_profile.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"

namespace korvale {

// A data directory under the system temporary directory, removed afterwards.
struct ScratchDirectory {
    std::filesystem::path path;
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

// An App keeping its saves under data/saves and its other files in data, with the
// game's screens.
inline std::unique_ptr<App> scratchApp(const ScratchDirectory& data)
{
    std::filesystem::create_directories(data.path / "saves");
    auto app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
    app->screenTable = gameScreens();
    return app;
}

// Opens the window with the given creation flags (hidden by default), Escape closing
// nothing. The program has one window, so a window already open is resized to what this
// benchmark asks for (the size arrives with the window system's events) and keeps the
// flags it was made with. False when no window could be opened.
inline bool openBenchWindow(int width, int height, const char* title, unsigned int flags = FLAG_WINDOW_HIDDEN)
{
    if (!IsWindowReady()) {
        SetConfigFlags(flags);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(width, height, title);
        SetExitKey(KEY_NULL);
    } else if (GetScreenWidth() != width || GetScreenHeight() != height) {
        SetWindowSize(width, height);
        for (int i = 0; i < 100 && (GetScreenWidth() != width || GetScreenHeight() != height); ++i) {
            PollInputEvents();
            WaitTime(0.01);
        }
    }
    return IsWindowReady();
}

// An App in play at the starting camp of seed 1977 with the renderer loaded, in the
// hidden window; made once and kept for the whole program, as the renderer loads once
// per window. Its files go in the named directory under the system temporary
// directory. nullptr without a display.
inline App* campBenchApp(int width, int height, const char* title, const char* directory)
{
    if (std::getenv("DISPLAY") == nullptr || !openBenchWindow(width, height, title)) {
        return nullptr;
    }
    const std::filesystem::path root = std::filesystem::temp_directory_path() / directory;
    std::filesystem::create_directories(root / "saves");
    auto* app = new App(root / "saves", root.string() + "/");
    app->renderer.load(korvale::test::assetsDir());
    app->world.seed = 1977;
    app->world.setUpNewWorld(true);
    app->screen = App::Screen::Playing;
    app->worldOpen = true;
    return app;
}

// The interface's body and title fonts and its skin from the build's assets; false when
// any of them is missing.
inline bool loadUiAssets(Ui& ui)
{
    ui.font = LoadFontEx(korvale::test::assetFile("fonts/Barlow-Regular.ttf").c_str(), 48, nullptr, 0);
    ui.titleFont = LoadFontEx(korvale::test::assetFile("fonts/BarlowCondensed-SemiBold.ttf").c_str(), 144, nullptr, 0);
    ui.skin = LoadTexture(korvale::test::assetFile("hud/survival-atlas.png").c_str());
    return ui.font.texture.id != 0 && ui.titleFont.texture.id != 0 && ui.skin.id != 0;
}

// What the game's start-up loads into the App, through its own loader, from the build's
// assets. False when any of them is missing.
inline bool loadGameAssets(App& app)
{
    app.assetsDirectory = korvale::test::assetsDir();
    app.ui.audio = &app.audio;
    StartupProfile unrecorded;
    loadStartupAssets(app, korvale::test::assetsDir(), unrecorded);
    return app.ui.font.texture.id != 0 && app.ui.titleFont.texture.id != 0 && app.renderer.loaded() &&
           app.hud.atlas.id != 0;
}

// Unloads what loadUiAssets loaded and leaves the interface bare.
inline void unloadUiAssets(Ui& ui)
{
    UnloadTexture(ui.skin);
    UnloadFont(ui.font);
    UnloadFont(ui.titleFont);
    ui = Ui{};
}

}  // namespace korvale
