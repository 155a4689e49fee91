/*
 * Takes the client from its command line to an exit code. runClient checks the settings and
 * refuses bad combinations, opens the window, builds the App and fills it with options, assets and
 * the save list, then runs a requested check and the main loop. Two flags steer the later
 * branches: automated, for a smoke run or check, and profiling, which cannot be combined with it.
 * Once the App exists, both ways out go through shutDownClient, whose result is the exit code.
 */
#include "app/core/client_entry.h"

// Start-up order: the data directory and the command line come first; a smoke or
// profile directory is made, and the profile's file opened, before the window exists,
// so that a refused run never shows a window. Each stage that follows is marked in the
// profile as it completes.

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "app/core/app.h"
#include "app/core/main_loop.h"
#include "app/core/self_test_dispatch.h"
#include "app/core/startup_profile.h"
#include "app/core/startup_settings.h"
#include "app/core/window_fit.h"
#include "gfx/image.h"
#include "gfx/log.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "hosting/client_address.h"
#include "platform/data_directory.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// Failure is reported on stderr and through the result, not by an exception. A directory that
// already exists counts as success, which is why the error code is tested and not the return value
// of create_directories: that one is false when nothing new was made.
bool makeDirectory(const fs::path& directory)
{
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "Could not create %s: %s.\n", directory.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

Font loadUiFont(const std::string& path, int size)
{
    // The null pointer and the zero ask raylib for its default character set. Glyphs are
    // rasterised at the given size, so the bilinear filter smooths text drawn at other sizes.
    Font font = LoadFontEx(path.c_str(), size, nullptr, 0);
    if (font.texture.id != 0) {
        SetTextureFilter(font.texture, TEXTURE_FILTER_BILINEAR);
    }
    return font;
}

}  // namespace

void loadStartupAssets(App& app, const std::string& assetsDirectory, StartupProfile& profile)
{
    app.ui.font = loadUiFont(assetsDirectory + "/fonts/Barlow-Regular.ttf", 48);
    app.ui.titleFont = loadUiFont(assetsDirectory + "/fonts/BarlowCondensed-SemiBold.ttf", 144);
    profile.mark("fonts_ready");

    app.renderer.load(assetsDirectory);
    profile.mark("renderer_ready");

    // The HUD loads its textures with the renderer at hand, so the renderer goes first; the skin
    // is taken from the atlas only after this call.
    app.hud.loadTextures(assetsDirectory, app.renderer);
    app.ui.skin = app.hud.atlas;
    profile.mark("hud_ready");
}

unsigned int startupWindowFlags(const Options& options, bool hidden)
{
    unsigned int flags = FLAG_WINDOW_RESIZABLE;
    // Only the exact value 4 turns multisampling on; with 8, say, the flag stays off.
    if (options.antialiasing == 4) {
        flags |= FLAG_MSAA_4X_HINT;
    }
    if (hidden) {
        flags |= FLAG_WINDOW_HIDDEN;
    }
    return flags;
}

void applyJoinHandoff(App& app, bool consumed, const std::string& address, const std::string& password,
                      const std::string& message)
{
    // A failed handoff shows its own message and leaves the screen and the join fields as they
    // were. On success the message is not used; the fixed notice at the end takes its place.
    if (!consumed) {
        app.showNotice(message);
        return;
    }
    app.joinAddress = address;
    app.joinPassword = password;
    app.setScreen(App::Screen::Multiplayer);
    app.browserTab = 3;
    app.listScroll = 0;
    app.focusedFieldId = -1;
    app.selectedIdentity.clear();
    app.selectedServerKey.clear();
    app.selectedRowKey.clear();
    app.editingServerKey.clear();
    app.newCharacterMode = true;
    app.joinName = "Wanderer";
    app.connectionFormOpen = true;
    app.connectionName = "Hosted server";
    app.showNotice("Server details filled in. Choose your character before joining.");
}

int runClient(int argc, char** argv, const ScreenTable& screens, const SelfTestTable& fixtures,
              const SmokeHook& smoke)
{
    StartupProfile profile;
    fs::path defaultSaveRoot;
    {
        fs::path executableDirectory;
        std::string failure;
        defaultSaveRoot = resolveDataDirectory(executableDirectory, failure);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    StartupSettings settings = parseCommandLine(arguments, defaultSaveRoot);

    if (settings.smoke) {
        // With a check requested as well, the hook is not tested here and the fixture test further
        // down decides.
        if (!settings.anyCheck && (!smoke.frameSteps || !smoke.verdict)) {
            std::fprintf(stderr, "Self-tests are not part of this build: --smoke.\n");
            return 2;
        }
        if (!makeDirectory(settings.smokeDirectory)) {
            return 2;
        }
    }
    const bool profiling = !settings.profileDirectory.empty();
    if (profiling) {
        if (settings.smoke || settings.anyCheck) {
            std::fprintf(stderr, "A start-up profile cannot be combined with a self-test or smoke run.\n");
            return 2;
        }
        if (!makeDirectory(settings.profileDirectory)) {
            return 2;
        }
        const fs::path profilePath = settings.profileDirectory / "startup.txt";
        // Truncation discards the stages an earlier run left in the same directory.
        profile.stream.open(profilePath, std::ios::out | std::ios::trunc);
        if (!profile.stream.is_open()) {
            std::fprintf(stderr, "Could not write %s.\n", profilePath.c_str());
            return 2;
        }
        profile.mark("entered_main");
    }
    settings.saveRoot = startupSaveRoot(settings);
    // A check whose fixtures this build lacks is refused before any window opens.
    const std::string selfTest = requestedSelfTest(settings);
    const SelfTestRow* selfTestRow = selectedSelfTestRow(settings);
    if (settings.anyCheck && (selfTestRow == nullptr || !selfTestAvailable(*selfTestRow, fixtures))) {
        std::fprintf(stderr, "Self-tests are not part of this build: %s.\n", selfTest.c_str());
        return 2;
    }
    if (settings.saveRoot.empty()) {
        std::fprintf(stderr, "Could not find a folder for saves: set HOME or XDG_DATA_HOME.\n");
        return 1;
    }

    SetTraceLogLevel(LOG_WARNING);
    // Read before there is an App, because multisampling has to be chosen when the window is
    // created. The App gets its own load of the options below.
    const Options startupOptions = Options::load(settings.saveRoot);
    const bool automated = settings.smoke || settings.anyCheck;
    SetConfigFlags(startupWindowFlags(startupOptions, automated || profiling));
    InitWindow(1440, 900, (std::string("Korvale | ") + clientVersion).c_str());
    if (!IsWindowReady()) {
        return 1;
    }
    SetWindowMinSize(960, 600);
    // A hidden window is never seen, so only a shown one is fitted to its screen.
    if (!automated && !profiling && fitWindowToScreen(960, 600)) {
        std::fprintf(stderr, "The window was made %d by %d to fit the screen.\n", GetScreenWidth(), GetScreenHeight());
        // The graphics driver keeps the window's old buffer size until a frame has been
        // presented at the new one: the first menu frame would come out shifted down by
        // the height the window lost. One empty frame takes that turn.
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();
    }
    // raylib closes the window on Escape by default; with no exit key set, Escape no longer ends
    // the program by itself.
    SetExitKey(KEY_NULL);
    SetTargetFPS(60);
    profile.mark("window_ready");

    // raylib ends this path with a separator, so the folder name is appended without one.
    const std::string applicationDirectory = GetApplicationDirectory();
    const std::string assetsDirectory = applicationDirectory + "assets";

    std::unique_ptr<App> app = std::make_unique<App>(settings.saveRoot, applicationDirectory);
    app->screenTable = screens;
    // The log goes beside the save root, not inside it: a root of /data/saves gives
    // /data/diagnostics/client.log.
    app->client.setDiagnosticsLogPath((settings.saveRoot.parent_path() / "diagnostics" / "client.log").string());
    profile.mark("app_constructed");

    app->assetsDirectory = assetsDirectory;
    app->options = Options::load(app->saveRoot);
    app->startupAntiAliasing = app->options.antialiasing;
    if (app->options.vsync) {
        SetWindowState(FLAG_VSYNC_HINT);
    } else {
        ClearWindowState(FLAG_VSYNC_HINT);
    }
    SetTargetFPS(app->options.fpsLimit);
    if (automated) {
        // A check's or smoke run's frames measure drawing, never pacing.
        ClearWindowState(FLAG_VSYNC_HINT);
        SetTargetFPS(0);
    }
    app->ui.audio = &app->audio;
    profile.mark("options_ready");

    loadStartupAssets(*app, assetsDirectory, profile);

    app->saveList = SaveStore{app->saveRoot}.listPlaythroughs();
    profile.mark("save_list_ready");
    // A data folder that takes no saves is named at once; play goes on without saving.
    std::string dataFolderProblem;
    if (!automated && !prepareDataDirectory(app->saveRoot, dataFolderProblem)) {
        app->showNotice(dataFolderProblem);
    }

    if (!automated) {
        app->audio.init(assetsDirectory);
        profile.mark("audio_content_ready");
    }
    if (!automated && !settings.joinPrefill.empty()) {
        std::string address;
        std::string password;
        std::string message;
        const bool consumed = consumeJoinHandoff(settings.joinPrefill, address, password, message);
        applyJoinHandoff(*app, consumed, address, password, message);
    }
    if (profiling) {
        app->draw();
        profile.mark("first_menu_frame");
        app->draw();
        profile.mark("second_menu_frame");
        // The main loop is still called below for a profile run; clearing this flag tells it that
        // the App is already finished, so the run ends after its two measured frames.
        app->running = false;
    }
    // Reached by runs without a check too; unless the smoke branch is taken, this result is what
    // shutDownClient receives.
    const int exitCode = runRequestedSelfTest(*app, settings, fixtures);
    if (!automated && !profiling && app->options.fullscreen) {
        app->setBorderlessFullscreen(true, false);
    }
    if (settings.smoke && app->running) {
        // The steps live in this block for the whole loop, which is given their address. The
        // verdict is evaluated after the loop and before shutDownClient begins, so the App still
        // exists at that moment.
        const ScriptedFrameSteps steps = smoke.frameSteps(settings.smokeDirectory);
        runMainLoop(*app, FrameSource{}, &steps);
        return shutDownClient(app, profile, smoke.verdict());
    }
    runMainLoop(*app, FrameSource{}, nullptr);
    return shutDownClient(app, profile, exitCode);
}

}  // namespace korvale
